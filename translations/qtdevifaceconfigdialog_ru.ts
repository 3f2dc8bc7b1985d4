<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ConfigPasswordDialog</name>
    <message>
        <source>Changes saving</source>
        <translation>Сохранение изменений</translation>
    </message>
    <message>
        <source>Enter password to write new device interface settings.</source>
        <translation>Введите пароль для записи новых настроек интерфейса устройства.</translation>
    </message>
    <message>
        <source>(leave empty string if password not set)</source>
        <translation>(оставьте пустым, если пароль не задан)</translation>
    </message>
</context>
<context>
    <name>DevIfaceConfigDialog</name>
    <message>
        <source>Device Interface Settings</source>
        <translation>Настройки интерфейса устройства</translation>
    </message>
    <message>
        <source>Additional settings</source>
        <translation>Дополнительные настройки</translation>
    </message>
    <message>
        <source>Enable Ethernet interface</source>
        <translation>Включить интерфейс Ethernet</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>TCP/IP (Ethernet)</source>
        <translation>TCP/IP (Ethernet)</translation>
    </message>
    <message>
        <source>Unknown interface</source>
        <translation>Неизвестный интерфейс</translation>
    </message>
    <message>
        <source>Device interface</source>
        <translation>Интерфейс устройства</translation>
    </message>
    <message>
        <source>Device IP address</source>
        <translation>IP-адрес устройства</translation>
    </message>
    <message>
        <source>IP subnet mask</source>
        <translation>Маска подсети</translation>
    </message>
    <message>
        <source>IP Gateway</source>
        <translation>IP-адрес шлюза</translation>
    </message>
    <message>
        <source>Get IP-paramtes automatically</source>
        <translation>Получать IP-параметры автоматически</translation>
    </message>
    <message>
        <source>Device instance name</source>
        <translation>Имя экземпляра устройства</translation>
    </message>
    <message>
        <source>Factory MAC-address</source>
        <translation>Заводской MAC-адрес</translation>
    </message>
    <message>
        <source>Enable user MAC-address</source>
        <translation>Использовать пользовательский MAC-адрес</translation>
    </message>
    <message>
        <source>User MAC-address</source>
        <translation>Пользовательский MAC-адрес</translation>
    </message>
    <message>
        <source>Set new password</source>
        <translation>Задать новый пароль</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Новый пароль</translation>
    </message>
    <message>
        <source>Repeat new password</source>
        <translation>Повторите новый пароль</translation>
    </message>
    <message>
        <source>Changes saving</source>
        <translation>Сохранение изменений</translation>
    </message>
    <message>
        <source>Write new device settings?</source>
        <translation>Записать новые настройки устройства?</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>KvMeas::DevOutSyncStreamThread</name>
    <message>
        <source>Output data stream stopped successfully</source>
        <translation>Поток выходных данных успешно остановлен</translation>
    </message>
    <message>
        <source>Output data stream stop error</source>
        <translation>Ошибка останова потока выходных данных</translation>
    </message>
</context>
<context>
    <name>KvMeas::Device</name>
    <message>
        <source>Device opened successfully</source>
        <translation>Устройство успешно открыто</translation>
    </message>
    <message>
        <source>Device open error</source>
        <translation>Ошибка открытия устройства</translation>
    </message>
    <message>
        <source>Device closed successfully</source>
        <translation>Устройство успешно закрыто</translation>
    </message>
    <message>
        <source>Device close error</source>
        <translation>Ошибка закрытия устройства</translation>
    </message>
    <message>
        <source>Device configuration done successfully</source>
        <translation>Конфигурация устройства выполнена успешно</translation>
    </message>
    <message>
        <source>Device configuration error</source>
        <translation>Ошибка конфигурации устройства</translation>
    </message>
    <message>
        <source>Found configuration for invalid device type: expected %1, found %2</source>
        <translation>Найдена конфигурация для неверного типа устройства: ожидался %1, найден %2</translation>
    </message>
    <message>
        <source>Load config (device %1, key %2)</source>
        <translation>Загрузка конфигурации (устройство %1, ключ %2)</translation>
    </message>
    <message>
        <source>Configuration of device type %1 not saved: no settings key</source>
        <translation>Конфигурация устройства типа %1 не сохранена: не задан ключ настроек</translation>
    </message>
    <message>
        <source>Data receive error</source>
        <translation>Ошибка приема данных</translation>
    </message>
    <message>
        <source>Data send error</source>
        <translation>Ошибка передачи данных</translation>
    </message>
    <message>
        <source>Data acquisition started successfully</source>
        <translation>Сбор данных успешно запущен</translation>
    </message>
    <message>
        <source>Data acquisition start error</source>
        <translation>Ошибка запуска сбора данных</translation>
    </message>
    <message>
        <source>Data acquisition stoped successfully</source>
        <translation>Сбор данных успешно остановлен</translation>
    </message>
    <message>
        <source>Data acquisition stop error</source>
        <translation>Ошибка останова сбора данных</translation>
    </message>
    <message>
        <source>Output cycle generation setup done successfully</source>
        <translation>Циклическая генерация успешно настроена</translation>
    </message>
    <message>
        <source>Output cycle generation setup error</source>
        <translation>Ошибка настройки циклической генерации</translation>
    </message>
    <message>
        <source>Output cycle generation started successfully</source>
        <translation>Циклическая генерация успешно запущена</translation>
    </message>
    <message>
        <source>Output cycle generation start error</source>
        <translation>Ошибка запуска циклической генерации</translation>
    </message>
    <message>
        <source>Output cycle generation stopped successfully</source>
        <translation>Циклическая генерация успешно остановлена</translation>
    </message>
    <message>
        <source>Output cycle generation stop error</source>
        <translation>Ошибка останова циклической генерации</translation>
    </message>
</context>
<context>
    <name>KvMeas::Log</name>
    <message>
        <source>Critical Errors</source>
        <translation>Критические ошибки</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>Ошибки</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Предупреждения</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Подробности</translation>
    </message>
    <message>
        <source>Debug 1</source>
        <translation>Отладка 1</translation>
    </message>
    <message>
        <source>Debug 2</source>
        <translation>Отладка 2</translation>
    </message>
    <message>
        <source>Debug 3</source>
        <translation>Отладка 3</translation>
    </message>
</context>
<context>
    <name>KvMeas::LogModel</name>
    <message>
        <source>Record time</source>
        <translation>Время записи</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Уровень</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
</context>
<context>
    <name>KvMeas::LogPanel</name>
    <message>
        <source>Ctrl+D</source>
        <translation>Ctrl+D</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Журнал</translation>
    </message>
    <message>
        <source>Show log level</source>
        <translation>Показывать уровень журнала</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Выделить всё</translation>
    </message>
    <message>
        <source>Recalculate rows size</source>
        <translation>Пересчитать высоту строк</translation>
    </message>
</context>
<context>
    <name>KvMeas::OutSignalFabric</name>
    <message>
        <source>Const</source>
        <translation>Постоянный</translation>
    </message>
    <message>
        <source>Pulse</source>
        <translation>Импульс</translation>
    </message>
    <message>
        <source>Ramp</source>
        <translation>Пила</translation>
    </message>
    <message>
        <source>Sinus</source>
        <translation>Синус</translation>
    </message>
    <message>
        <source>%1: F = %2 %3, Amp = %4, Offs = %5, Phase = %6%7</source>
        <translation>%1: F = %2 %3, Амп = %4, Смещ = %5, Фаза = %6%7</translation>
    </message>
    <message>
        <source>%1: Value = %2</source>
        <translation>%1: Значение = %2</translation>
    </message>
    <message>
        <source>%1: F = %2 %3, D = %4 %, Amp Pulse = %5, Amp Pause = %6</source>
        <translation>%1: F = %2 %3, D = %4 %, Амп импульса = %5, Амп паузы = %6</translation>
    </message>
    <message>
        <source>%1: F = %2 %3, Amp from %4 to %5</source>
        <translation>%1: F = %2 %3, Амп от %4 до %5</translation>
    </message>
</context>
<context>
    <name>KvMeas::StdErrors</name>
    <message>
        <source>Data sending in progress. No free space for new data</source>
        <translation>Идет передача данных. Нет свободного места для новых данных</translation>
    </message>
    <message>
        <source>Output generation already running</source>
        <translation>Генерация вывода уже запущена</translation>
    </message>
    <message>
        <source>Output signal requires too many points</source>
        <translation>Выходной сигнал требует слишком много точек</translation>
    </message>
    <message>
        <source>Invalid configuration type</source>
        <translation>Неверный тип конфигурации</translation>
    </message>
    <message>
        <source>Unsupported synchronous output generation mode</source>
        <translation>Неподдерживаемый режим синхронной генерации вывода</translation>
    </message>
    <message>
        <source>Invalid parameter</source>
        <translation>Неверный параметр</translation>
    </message>
    <message>
        <source>Output signal has invalid parameters: the frequency must be above 0 and every value finite</source>
        <translation>Неверные параметры выходного сигнала: частота должна быть больше 0, а все значения конечными</translation>
    </message>
    <message>
        <source>Invalid output generation frequency</source>
        <translation>Неверная частота генерации</translation>
    </message>
    <message>
        <source>Not enough memory for output data</source>
        <translation>Недостаточно памяти для выходных данных</translation>
    </message>
</context>
<context>
    <name>KvMeas::Units</name>
    <message>
        <source>V</source>
        <translation>В</translation>
    </message>
    <message>
        <source>mV</source>
        <translation>мВ</translation>
    </message>
    <message>
        <source>µV</source>
        <translation>мкВ</translation>
    </message>
    <message>
        <source>A</source>
        <translation>А</translation>
    </message>
    <message>
        <source>mA</source>
        <translation>мА</translation>
    </message>
    <message>
        <source>µA</source>
        <translation>мкА</translation>
    </message>
    <message>
        <source>m</source>
        <translation>м</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>мм</translation>
    </message>
    <message>
        <source>µm</source>
        <translation>мкм</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Гц</translation>
    </message>
    <message>
        <source>KHz</source>
        <translation>кГц</translation>
    </message>
    <message>
        <source>MHz</source>
        <translation>МГц</translation>
    </message>
    <message>
        <source>rpm</source>
        <translation>об/мин</translation>
    </message>
    <message>
        <source>Ω</source>
        <translation>Ом</translation>
    </message>
    <message>
        <source>°C</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>мс</translation>
    </message>
    <message>
        <source>µs</source>
        <translation>мкс</translation>
    </message>
    <message>
        <source>m/s</source>
        <translation>м/с</translation>
    </message>
    <message>
        <source>mm/s</source>
        <translation>мм/с</translation>
    </message>
    <message>
        <source>m/s²</source>
        <translation>м/с²</translation>
    </message>
    <message>
        <source>g</source>
        <translation>g</translation>
    </message>
    <message>
        <source>bit</source>
        <translation>бит</translation>
    </message>
    <message>
        <source>Kbit</source>
        <translation>Кбит</translation>
    </message>
    <message>
        <source>Mbit</source>
        <translation>Мбит</translation>
    </message>
    <message>
        <source>byte</source>
        <translation>байт</translation>
    </message>
    <message>
        <source>Kbyte</source>
        <translation>Кбайт</translation>
    </message>
    <message>
        <source>Mbyte</source>
        <translation>Мбайт</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
</context>
<context>
    <name>KvMeas::m730</name>
    <message>
        <source>No module API handle</source>
        <translation>Нет дескриптора API модуля</translation>
    </message>
    <message>
        <source>Load blackfin firmware</source>
        <translation>Загрузка прошивки Blackfin</translation>
    </message>
    <message>
        <source>Firmware file is not a readable file: %1</source>
        <translation>Файл прошивки не является доступным для чтения файлом: %1</translation>
    </message>
    <message>
        <source>Blackfin firmware loaded from %1</source>
        <translation>Прошивка Blackfin загружена из %1</translation>
    </message>
    <message>
        <source>The module has no Blackfin processor, FPGA mode is used</source>
        <translation>В модуле нет процессора Blackfin, используется режим ПЛИС</translation>
    </message>
    <message>
        <source>Setup FPGA mode</source>
        <translation>Установка режима ПЛИС</translation>
    </message>
    <message>
        <source>Setup channel %1 parameters</source>
        <translation>Установка параметров канала %1</translation>
    </message>
    <message>
        <source>Setup channels count</source>
        <translation>Установка количества каналов</translation>
    </message>
    <message>
        <source>Setup sync mode</source>
        <translation>Установка режима синхронизации</translation>
    </message>
    <message>
        <source>Setup sync start mode</source>
        <translation>Установка режима синхронизации старта</translation>
    </message>
    <message>
        <source>Setup reference frequency</source>
        <translation>Установка опорной частоты</translation>
    </message>
    <message>
        <source>Setup external reference frequency value</source>
        <translation>Установка значения внешней опорной частоты</translation>
    </message>
    <message>
        <source>Setup adc frequency</source>
        <translation>Установка частоты АЦП</translation>
    </message>
    <message>
        <source>Setup pullup resistors</source>
        <translation>Установка подтягивающих резисторов</translation>
    </message>
    <message>
        <source>Setup output frequency</source>
        <translation>Установка частоты вывода</translation>
    </message>
    <message>
        <source>Process data error</source>
        <translation>Ошибка обработки данных</translation>
    </message>
    <message>
        <source>Prepare data error</source>
        <translation>Ошибка подготовки данных</translation>
    </message>
    <message>
        <source>Output generation stop error</source>
        <translation>Ошибка останова генерации вывода</translation>
    </message>
</context>
<context>
    <name>KvMeas::m730Config</name>
    <message>
        <source>Invalid channel %1 average value</source>
        <translation>Недопустимое значение усреднения канала %1</translation>
    </message>
    <message>
        <source>Invalid sync frequency mode</source>
        <translation>Недопустимый режим синхронизации частоты</translation>
    </message>
    <message>
        <source>Invalid sync start mode</source>
        <translation>Недопустимый режим синхронизации старта</translation>
    </message>
    <message>
        <source>Invalid AdcSyncChannel</source>
        <translation>Недопустимое значение AdcSyncChannel</translation>
    </message>
    <message>
        <source>Invalid AdcSyncChannelMode</source>
        <translation>Недопустимое значение AdcSyncChannelMode</translation>
    </message>
    <message>
        <source>Invalid AdcSyncChannelRange</source>
        <translation>Недопустимое значение AdcSyncChannelRange</translation>
    </message>
    <message>
        <source>Invalid AdcSyncValue</source>
        <translation>Недопустимое значение AdcSyncValue</translation>
    </message>
    <message>
        <source>Invalid internal reference frequency value</source>
        <translation>Недопустимое значение внутренней опорной частоты</translation>
    </message>
    <message>
        <source>Invalid external reference frequency value</source>
        <translation>Недопустимое значение внешней опорной частоты</translation>
    </message>
    <message>
        <source>Invalid output frequency value</source>
        <translation>Недопустимое значение частоты вывода</translation>
    </message>
    <message>
        <source>Calculate adc frequency</source>
        <translation>Расчёт частоты АЦП</translation>
    </message>
    <message>
        <source>Calculate output frequency</source>
        <translation>Расчёт частоты вывода</translation>
    </message>
</context>
<context>
    <name>KvMeas::m730Resolver</name>
    <message>
        <source>Cannot get the list of %1 modules on %2</source>
        <translation>Не удалось получить список модулей %1 на %2</translation>
    </message>
</context>
<context>
    <name>KvMeas::n730NetBrowser</name>
    <message>
        <source>Cannot start network browse for N730 modules</source>
        <translation>Не удалось запустить поиск модулей N730 в сети</translation>
    </message>
    <message>
        <source>Error occured during wait for new browse event for N730 modules</source>
        <translation>Ошибка при ожидании нового события поиска модулей N730 в сети</translation>
    </message>
</context>
<context>
    <name>KvMeas::n730SvcRecord</name>
    <message>
        <source>Cannot read the instance name of a network service record</source>
        <translation>Не удалось прочитать имя экземпляра из записи сетевой службы</translation>
    </message>
    <message>
        <source>Cannot read the device name of a network service record</source>
        <translation>Не удалось прочитать имя устройства из записи сетевой службы</translation>
    </message>
    <message>
        <source>Cannot read the serial number of a network service record</source>
        <translation>Не удалось прочитать серийный номер из записи сетевой службы</translation>
    </message>
    <message>
        <source>Cannot resolve the IP address of a network service record</source>
        <translation>Не удалось определить IP-адрес по записи сетевой службы</translation>
    </message>
    <message>
        <source>Cannot resolve the IP address of network service record &quot;%1&quot;</source>
        <translation>Не удалось определить IP-адрес по записи сетевой службы &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Ok</source>
        <translation>Ок</translation>
    </message>
</context>
<context>
    <name>TableCopyAction</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Копировать</translation>
    </message>
    <message>
        <source>Copy selected text</source>
        <translation>Копировать выделенный текст</translation>
    </message>
</context>
</TS>

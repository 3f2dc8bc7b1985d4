<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>GraphConfigDialog</name>
    <message>
        <source>Graphic settings</source>
        <translation>Настройки графика</translation>
    </message>
    <message>
        <source>X axe</source>
        <translation>Ось X</translation>
    </message>
    <message>
        <source>Autoscale</source>
        <translation>Автомасштаб</translation>
    </message>
    <message>
        <source>Minimum value</source>
        <translation>Минимальное значение</translation>
    </message>
    <message>
        <source>Maximum value</source>
        <translation>Максимальное значение</translation>
    </message>
    <message>
        <source>Y axe</source>
        <translation>Ось Y</translation>
    </message>
</context>
<context>
    <name>InReceiveLauncher</name>
    <message>
        <source>Channel </source>
        <translation>Канал </translation>
    </message>
    <message>
        <source>Data acquisition error</source>
        <translation>Ошибка сбора данных</translation>
    </message>
    <message>
        <source>Error occured during data acquisition</source>
        <translation>Во время сбора данных произошла ошибка</translation>
    </message>
    <message>
        <source>%1 chunks of acquired data (%2 samples per channel) were discarded during the run: their analysis could not keep up with the module</source>
        <translation>За время работы отброшено порций принятых данных: %1 (%2 отсчётов на канал): их обработка не успевала за модулем</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::AdcBlockReceivePlugin</name>
    <message>
        <source>%1 data blocks were dropped during the run: their display could not keep up</source>
        <translation>За время измерения отброшено блоков данных: %1; их отображение не успевало за данными</translation>
    </message>
    <message>
        <source>The processing block time %1 ms is not valid; %2 ms is kept</source>
        <translation>Недопустимое время блока обработки %1 мс; сохранено %2 мс</translation>
    </message>
    <message>
        <source>The processing block interval %1 ms is not valid; %2 ms is kept</source>
        <translation>Недопустимый интервал блоков обработки %1 мс; сохранено %2 мс</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::AdcBlockReceiver</name>
    <message>
        <source>Data blocks of %1 are limited to %2 samples</source>
        <translation>Блоки данных канала %1 ограничены %2 отсчётами</translation>
    </message>
    <message>
        <source>Data blocks are dropped: their display cannot keep up with the data</source>
        <translation>Блоки данных отбрасываются: их отображение не успевает за данными</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::AdcReceiver</name>
    <message>
        <source>Acquired data are discarded: their analysis cannot keep up with the module</source>
        <translation>Принятые данные отбрасываются: их обработка не успевает за модулем</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::BlockTimeGraphPlugin</name>
    <message>
        <source>Time, ms</source>
        <translation>Время, мс</translation>
    </message>
    <message>
        <source>Amplitude, V</source>
        <translation>Амплитуда, В</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::ChannelSignalParamPanel</name>
    <message>
        <source>Signal parameters</source>
        <translation>Параметры сигналов</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Канал</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Цвет</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::DeviceTree</name>
    <message>
        <source>Refresh list of devices...</source>
        <translation>Обновление списка устройств...</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::MainWindow</name>
    <message>
        <source>Cannot read configuration file &quot;%1&quot;; the application settings are loaded instead</source>
        <translation>Не удалось прочитать файл конфигурации &quot;%1&quot;; загружены настройки приложения</translation>
    </message>
    <message>
        <source>Application started</source>
        <translation>Приложение запущено</translation>
    </message>
    <message>
        <source>Start error</source>
        <translation>Ошибка запуска</translation>
    </message>
    <message>
        <source>No device has been started</source>
        <translation>Ни одно устройство не было запущено</translation>
    </message>
    <message>
        <source>Device discovery error</source>
        <translation>Ошибка поиска устройств</translation>
    </message>
    <message>
        <source>Error occured during device discovery</source>
        <translation>Произошла ошибка при поиске устройств</translation>
    </message>
    <message>
        <source>Output generation buffer underflow occured</source>
        <translation>Произошло опустошение буфера генерации выходного сигнала</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::SpectrumGraphPlugin</name>
    <message>
        <source>Frequency, Hz</source>
        <translation>Частота, Гц</translation>
    </message>
    <message>
        <source>Spectrum, dB</source>
        <translation>Спектр, дБ</translation>
    </message>
</context>
<context>
    <name>M730DevPlugin</name>
    <message>
        <source>Read interface configuration</source>
        <translation>Чтение настроек интерфейса</translation>
    </message>
    <message>
        <source>Cannot read interface configuration: %1</source>
        <translation>Не удалось прочитать настройки интерфейса: %1</translation>
    </message>
    <message>
        <source>Get interface parameters</source>
        <translation>Получение параметров интерфейса</translation>
    </message>
    <message>
        <source>Cannot get interface parameters: %1</source>
        <translation>Не удалось получить параметры интерфейса: %1</translation>
    </message>
    <message>
        <source>Write interface configuration</source>
        <translation>Запись настроек интерфейса</translation>
    </message>
    <message>
        <source>Cannot write interface configuration: Error %1: %2</source>
        <translation>Не удалось записать настройки интерфейса: ошибка %1: %2</translation>
    </message>
    <message>
        <source>Interface configuration was written successfully</source>
        <translation>Настройки интерфейса успешно записаны</translation>
    </message>
    <message>
        <source>Switch to bootloader</source>
        <translation>Переход в загрузчик</translation>
    </message>
    <message>
        <source>Cannot switch device to bootloader: %1</source>
        <translation>Не удалось перевести устройство в режим загрузчика: %1</translation>
    </message>
    <message>
        <source>Choice of firmware file</source>
        <translation>Выбор файла прошивки</translation>
    </message>
    <message>
        <source>Firmware files</source>
        <translation>Файлы прошивки</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>the module&apos;s IP address cannot be read</source>
        <translation>не удалось прочитать IP-адрес модуля</translation>
    </message>
    <message>
        <source>firmware loader tarvo not found</source>
        <translation>не найдена программа загрузки прошивки tarvo</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Configuration</source>
        <translation>&amp;Конфигурация</translation>
    </message>
    <message>
        <source>De&amp;vices</source>
        <translation>&amp;Устройства</translation>
    </message>
    <message>
        <source>Data ac&amp;quisition</source>
        <translation>&amp;Сбор данных</translation>
    </message>
    <message>
        <source>Wi&amp;ndows</source>
        <translation>&amp;Окна</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Язык</translation>
    </message>
    <message>
        <source>&amp;Devices panel</source>
        <translation>Панель &amp;устройств</translation>
    </message>
    <message>
        <source>&amp;Device Configuration...</source>
        <translation>&amp;Настройка устройства...</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Запуск</translation>
    </message>
    <message>
        <source>Start data acquisition/generation</source>
        <translation>Запустить сбор/генерацию данных</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>&amp;Останов</translation>
    </message>
    <message>
        <source>Stop data acquisition/generation</source>
        <translation>Остановить сбор/генерацию данных</translation>
    </message>
    <message>
        <source>&amp;Refresh device list</source>
        <translation>&amp;Обновить список устройств</translation>
    </message>
    <message>
        <source>&amp;Application settings...</source>
        <translation>&amp;Настройки приложения...</translation>
    </message>
    <message>
        <source>&amp;Close application</source>
        <translation>&amp;Закрыть приложение</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Журнал</translation>
    </message>
    <message>
        <source>Show log panel</source>
        <translation>Показать панель журнала</translation>
    </message>
    <message>
        <source>&amp;Signal parameters</source>
        <translation>&amp;Параметры сигнала</translation>
    </message>
    <message>
        <source>Show panel with signal parameters</source>
        <translation>Показать панель параметров сигнала</translation>
    </message>
    <message>
        <source>&amp;Devices Panel</source>
        <translation>Панель &amp;устройств</translation>
    </message>
    <message>
        <source>Show panel with devices tree</source>
        <translation>Показать панель с деревом устройств</translation>
    </message>
    <message>
        <source>&amp;Configure connection IP addresses...</source>
        <translation>&amp;Настроить IP-адреса подключения...</translation>
    </message>
    <message>
        <source>Configure connection IP addresses...</source>
        <translation>Настроить IP-адреса подключения...</translation>
    </message>
    <message>
        <source>Sa&amp;ve screenshot</source>
        <translation>Сохранить &amp;снимок экрана</translation>
    </message>
    <message>
        <source>&amp;Save data block</source>
        <translation>Сохранить &amp;блок данных</translation>
    </message>
    <message>
        <source>&amp;Modify Interface Configuration...</source>
        <translation>&amp;Изменить настройки интерфейса...</translation>
    </message>
    <message>
        <source>&amp;Update Firmware...</source>
        <translation>&amp;Обновить прошивку...</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>&amp;Системный</translation>
    </message>
    <message>
        <source>Set system language</source>
        <translation>Использовать язык системы</translation>
    </message>
    <message>
        <source>&amp;Russian</source>
        <translation>&amp;Русский</translation>
    </message>
    <message>
        <source>Set Russian language</source>
        <translation>Использовать русский язык</translation>
    </message>
    <message>
        <source>&amp;English</source>
        <translation>&amp;Английский</translation>
    </message>
    <message>
        <source>Set English language</source>
        <translation>Использовать английский язык</translation>
    </message>
    <message>
        <source>&amp;Browse Local Network Devices...</source>
        <translation>&amp;Поиск устройств в локальной сети...</translation>
    </message>
    <message>
        <source>Browse Local Network Devices...</source>
        <translation>Поиск устройств в локальной сети...</translation>
    </message>
    <message>
        <source>Asynchronous Input/Output...</source>
        <translation>Асинхронный ввод/вывод...</translation>
    </message>
    <message>
        <source>Sa&amp;ve configuration</source>
        <translation>Со&amp;хранить конфигурацию</translation>
    </message>
    <message>
        <source>Save configuration</source>
        <translation>Сохранить конфигурацию</translation>
    </message>
    <message>
        <source>&amp;Load configuration</source>
        <translation>&amp;Загрузить конфигурацию</translation>
    </message>
    <message>
        <source>&amp;New configuration</source>
        <translation>&amp;Новая конфигурация</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Waiting...</source>
        <translation>Ожидание...</translation>
    </message>
</context>
</TS>

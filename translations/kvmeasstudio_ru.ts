<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>BlackfinFirmwareSelection</name>
    <message>
        <source>Blackfin firmware file selection</source>
        <translation>Выбор файла прошивки Blackfin</translation>
    </message>
    <message>
        <source>Firmware files</source>
        <translation>Файлы прошивки</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
</context>
<context>
    <name>DacSignalDialog</name>
    <message>
        <source>Signal Parameters</source>
        <translation>Параметры сигнала</translation>
    </message>
    <message>
        <source>Signal Type</source>
        <translation>Тип сигнала</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Предустановка</translation>
    </message>
    <message>
        <source>First signal point</source>
        <translation>Первая точка сигнала</translation>
    </message>
    <message>
        <source>Specified value</source>
        <translation>Заданное значение</translation>
    </message>
    <message>
        <source>Don&apos;t change</source>
        <translation>Не изменять</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiConst</name>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiPulse</name>
    <message>
        <source>Frequency</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Duty Cycle</source>
        <translation>Коэффициент заполнения</translation>
    </message>
    <message>
        <source>Pulse amplitude</source>
        <translation>Амплитуда импульса</translation>
    </message>
    <message>
        <source>Pause amplitude</source>
        <translation>Амплитуда паузы</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiRamp</name>
    <message>
        <source>Frequency</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Initial Amplitude</source>
        <translation>Начальная амплитуда</translation>
    </message>
    <message>
        <source>End Amplitude</source>
        <translation>Конечная амплитуда</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiSin</name>
    <message>
        <source>Frequency</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Амплитуда</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Смещение</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Фаза</translation>
    </message>
</context>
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
    <name>IpAddrAddDialog</name>
    <message>
        <source>IP address addition</source>
        <translation>Добавление IP-адреса</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>Тип устройства</translation>
    </message>
</context>
<context>
    <name>IpAddrConfigDialog</name>
    <message>
        <source>IP address configuration</source>
        <translation>Настройка IP-адресов</translation>
    </message>
    <message>
        <source>Add IP address</source>
        <translation>Добавить IP-адрес</translation>
    </message>
    <message>
        <source>Remove IP address</source>
        <translation>Удалить IP-адрес</translation>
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
    <message>
        <source>A block time of %1 ms with an interval of %2 ms would take more memory than the blocks of this run may use; %3 ms and %4 ms are kept</source>
        <translation>Время блока %1 мс с интервалом %2 мс потребовало бы больше памяти, чем блокам этого запуска разрешено занять; оставлены %3 мс и %4 мс</translation>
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
    <message>
        <source>Device settings in groups without a name or nested deeper than %1 levels were not loaded</source>
        <translation>Настройки устройств в группах без имени или с вложенностью глубже %1 уровней не загружены</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::IpAddrConfig</name>
    <message>
        <source>Device type</source>
        <translation>Тип устройства</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>Cannot reach the %1 module at IP address %2</source>
        <translation>Не удаётся подключиться к модулю %1 по IP-адресу %2</translation>
    </message>
    <message>
        <source>Connecting to the module at IP address %1...</source>
        <translation>Подключение к модулю по IP-адресу %1...</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::MainWindow</name>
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
    <message>
        <source>Cannot read configuration file &quot;%1&quot; (%2); the application settings are loaded instead</source>
        <translation>Не удалось прочитать файл конфигурации &quot;%1&quot; (%2); вместо него загружены настройки приложения</translation>
    </message>
    <message>
        <source>the file is not in the settings format</source>
        <translation>файл не в формате настроек</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>No data to save!</source>
        <translation>Нет данных для сохранения!</translation>
    </message>
    <message>
        <source>Saving data block</source>
        <translation>Сохранение блока данных</translation>
    </message>
    <message>
        <source>Cannot open file for write!</source>
        <translation>Не удалось открыть файл для записи!</translation>
    </message>
    <message>
        <source>Cannot write data block to file: %1</source>
        <translation>Не удалось записать блок данных в файл: %1</translation>
    </message>
    <message>
        <source>Data block was saved successfully</source>
        <translation>Блок данных успешно сохранён</translation>
    </message>
    <message>
        <source>Saving screen image</source>
        <translation>Сохранение снимка экрана</translation>
    </message>
    <message>
        <source>Screen image saved successfully</source>
        <translation>Снимок экрана успешно сохранён</translation>
    </message>
    <message>
        <source>Cannot save screen image to file!</source>
        <translation>Не удалось сохранить снимок экрана в файл!</translation>
    </message>
    <message>
        <source>Save application configuration</source>
        <translation>Сохранение конфигурации приложения</translation>
    </message>
    <message>
        <source>Save configuration error</source>
        <translation>Ошибка сохранения конфигурации</translation>
    </message>
    <message>
        <source>Configuration was saved succefully</source>
        <translation>Конфигурация успешно сохранена</translation>
    </message>
    <message>
        <source>Load application configuration</source>
        <translation>Загрузка конфигурации приложения</translation>
    </message>
    <message>
        <source>Open configuration file error</source>
        <translation>Ошибка открытия файла конфигурации</translation>
    </message>
    <message>
        <source>Configuration was loaded successfully</source>
        <translation>Конфигурация успешно загружена</translation>
    </message>
    <message>
        <source>the file cannot be written</source>
        <translation>файл не удаётся записать</translation>
    </message>
    <message>
        <source>Application configuration</source>
        <translation>Конфигурация приложения</translation>
    </message>
    <message>
        <source>The data blocks of this run would take up to %1 MB of memory, more than the %2 MB they may use. Shorten the block time or the interval, or acquire fewer channels or at a lower frequency.</source>
        <translation>Блоки данных этого запуска заняли бы до %1 МБ памяти, больше допустимых %2 МБ. Уменьшите время блока или интервал либо снимайте меньше каналов или с меньшей частотой.</translation>
    </message>
    <message>
        <source>Stopping: waiting for a data receive call of %1 to return...</source>
        <translation>Остановка: ожидание возврата из вызова приёма данных модуля %1...</translation>
    </message>
    <message>
        <source>A module call of %1 has not returned; the application ends without waiting for it</source>
        <translation>Вызов модуля %1 не завершился; приложение закрывается, не дожидаясь его</translation>
    </message>
    <message>
        <source>Closing: waiting for the connection to IP address %1 to end...</source>
        <translation>Закрытие: ожидание завершения подключения к IP-адресу %1...</translation>
    </message>
    <message>
        <source>the file holds no configuration of this application</source>
        <translation>в файле нет конфигурации этого приложения</translation>
    </message>
    <message>
        <source>the file cannot be written: %1</source>
        <translation>файл не удаётся записать: %1</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Файл: %1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Причина: %1</translation>
    </message>
    <message>
        <source>Translation files %1 for the language &quot;%2&quot; were found neither in &quot;%3&quot; nor in &quot;%4&quot;; their texts are shown in English</source>
        <translation>Файлы перевода %1 для языка «%2» не найдены ни в «%3», ни в «%4»; их тексты показаны на английском</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::NetworkBrowserModel</name>
    <message>
        <source>Instance name</source>
        <translation>Имя экземпляра</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>Имя устройства</translation>
    </message>
    <message>
        <source>Device serial</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>Network device &quot;%1&quot; (%2 %3) was found again and is used</source>
        <translation>Сетевое устройство &quot;%1&quot; (%2 %3) снова найдено и используется</translation>
    </message>
    <message>
        <source>Cannot reach network device &quot;%1&quot;</source>
        <translation>Не удаётся подключиться к сетевому устройству &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::OutSigGenaration</name>
    <message>
        <source>Data setup error</source>
        <translation>Ошибка настройки данных</translation>
    </message>
    <message>
        <source>Error occured during output generation initialization</source>
        <translation>При инициализации генерации выходного сигнала произошла ошибка</translation>
    </message>
    <message>
        <source>Data generation error</source>
        <translation>Ошибка генерации данных</translation>
    </message>
    <message>
        <source>Error occured during output generation start</source>
        <translation>При запуске генерации выходного сигнала произошла ошибка</translation>
    </message>
    <message>
        <source>Error occured during data generation</source>
        <translation>Во время генерации данных произошла ошибка</translation>
    </message>
    <message>
        <source>Error occurred while stopping output generation</source>
        <translation>При остановке генерации выходного сигнала произошла ошибка</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::PlotConfigDialog</name>
    <message>
        <source>Graphic settings</source>
        <translation>Настройки графика</translation>
    </message>
    <message>
        <source>%1: the minimum value equals the maximum value. Enter two different values or turn on autoscale.</source>
        <translation>%1: минимальное значение равно максимальному. Введите разные значения или включите автомасштаб.</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::SettingsFileCheck</name>
    <message>
        <source>the file does not exist</source>
        <translation>файл не существует</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation>файл больше %1 МиБ</translation>
    </message>
    <message>
        <source>the file cannot be read: %1</source>
        <translation>файл не удаётся прочитать: %1</translation>
    </message>
    <message>
        <source>line %1 is longer than %2 KiB</source>
        <translation>строка %1 длиннее %2 КиБ</translation>
    </message>
    <message>
        <source>line %1 holds a serialized object, which this application never writes</source>
        <translation>строка %1 содержит сериализованный объект, который это приложение никогда не записывает</translation>
    </message>
</context>
<context>
    <name>KvMeasStudio::SettingsStoreGuard</name>
    <message>
        <source>The application settings &quot;%1&quot; were refused (%2) and set aside as &quot;%3&quot;; the application starts with default settings</source>
        <translation>Настройки приложения &quot;%1&quot; отклонены (%2) и отложены как &quot;%3&quot;; приложение запускается с настройками по умолчанию</translation>
    </message>
    <message>
        <source>The application settings &quot;%1&quot; were refused (%2) and cannot be set aside; this session starts with default settings kept in &quot;%3&quot;</source>
        <translation>Настройки приложения &quot;%1&quot; отклонены (%2) и не могут быть отложены; этот сеанс запускается с настройками по умолчанию, которые хранятся в &quot;%3&quot;</translation>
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
    <name>M730AsyncIoDialog</name>
    <message>
        <source>Asynchronous Input/Output</source>
        <translation>Асинхронный ввод/вывод</translation>
    </message>
    <message>
        <source>Digital lines</source>
        <translation>Цифровые линии</translation>
    </message>
    <message>
        <source>HEX Value</source>
        <translation>Значение HEX</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Вывод</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Ввод</translation>
    </message>
    <message>
        <source>DAC</source>
        <translation>ЦАП</translation>
    </message>
    <message>
        <source>DO%1</source>
        <translation>DO%1</translation>
    </message>
    <message>
        <source>S_ADC</source>
        <translation>S_ADC</translation>
    </message>
    <message>
        <source>DI_SYN2</source>
        <translation>DI_SYN2</translation>
    </message>
    <message>
        <source>INT</source>
        <translation>INT</translation>
    </message>
    <message>
        <source>DI_SYN1</source>
        <translation>DI_SYN1</translation>
    </message>
    <message>
        <source>DI %1</source>
        <translation>DI %1</translation>
    </message>
    <message>
        <source>Output to DAC%1</source>
        <translation>Вывести в ЦАП%1</translation>
    </message>
    <message>
        <source>Relay</source>
        <translation>Реле</translation>
    </message>
    <message>
        <source>Write digital outputs</source>
        <translation>Запись цифровых выходов</translation>
    </message>
    <message>
        <source>Write digital outputs error</source>
        <translation>Ошибка записи цифровых выходов</translation>
    </message>
    <message>
        <source>Read digital inputs</source>
        <translation>Чтение цифровых входов</translation>
    </message>
    <message>
        <source>Read digital inputs error</source>
        <translation>Ошибка чтения цифровых входов</translation>
    </message>
    <message>
        <source>Write DAC value</source>
        <translation>Запись значения ЦАП</translation>
    </message>
    <message>
        <source>Write DAC value error</source>
        <translation>Ошибка записи значения ЦАП</translation>
    </message>
    <message>
        <source>Write Relay value error</source>
        <translation>Ошибка переключения реле</translation>
    </message>
</context>
<context>
    <name>M730ConfigDialog</name>
    <message>
        <source>Device configuration</source>
        <translation>Конфигурация устройства</translation>
    </message>
    <message>
        <source>Device Information</source>
        <translation>Информация об устройстве</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>PLDA firmware version</source>
        <translation>Версия прошивки PLDA</translation>
    </message>
    <message>
        <source>FPGA firmware version</source>
        <translation>Версия прошивки ПЛИС</translation>
    </message>
    <message>
        <source>ARM firmware version</source>
        <translation>Версия прошивки ARM</translation>
    </message>
    <message>
        <source>Input frequency</source>
        <translation>Частота ввода</translation>
    </message>
    <message>
        <source>Adc frequency</source>
        <translation>Частота АЦП</translation>
    </message>
    <message>
        <source>Channel frequency</source>
        <translation>Частота на канал</translation>
    </message>
    <message>
        <source>Use max channel frequency</source>
        <translation>Максимальная частота на канал</translation>
    </message>
    <message>
        <source>Sync Mode</source>
        <translation>Синхронизация</translation>
    </message>
    <message>
        <source>Reference frequency</source>
        <translation>Опорная частота</translation>
    </message>
    <message>
        <source>Sync frequency mode</source>
        <translation>Режим синхронизации частоты</translation>
    </message>
    <message>
        <source>Sync start mode</source>
        <translation>Режим синхронизации старта</translation>
    </message>
    <message>
        <source>ADC Sync Start Channel</source>
        <translation>Канал АЦП для старта</translation>
    </message>
    <message>
        <source>ADC Level</source>
        <translation>Порог АЦП</translation>
    </message>
    <message>
        <source> V</source>
        <translation> В</translation>
    </message>
    <message>
        <source>Pull resistors</source>
        <translation>Подтягивающие резисторы</translation>
    </message>
    <message>
        <source>DI1-8</source>
        <translation>DI1-8</translation>
    </message>
    <message>
        <source>DI9-16</source>
        <translation>DI9-16</translation>
    </message>
    <message>
        <source>DI_SYN1</source>
        <translation>DI_SYN1</translation>
    </message>
    <message>
        <source>DI_SYN2</source>
        <translation>DI_SYN2</translation>
    </message>
    <message>
        <source>CONV_IN</source>
        <translation>CONV_IN</translation>
    </message>
    <message>
        <source>START_IN</source>
        <translation>START_IN</translation>
    </message>
    <message>
        <source>DAC settings</source>
        <translation>Настройки ЦАП</translation>
    </message>
    <message>
        <source>Out Frequency</source>
        <translation>Частота вывода</translation>
    </message>
    <message>
        <source>Out mode</source>
        <translation>Режим вывода</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Канал 1</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Канал 2</translation>
    </message>
    <message>
        <source>Digital outputs</source>
        <translation>Цифровые выходы</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Разрешить</translation>
    </message>
    <message>
        <source>Value (HEX)</source>
        <translation>Значение (HEX)</translation>
    </message>
    <message>
        <source>Blackfin firmware</source>
        <translation>Прошивка Blackfin</translation>
    </message>
    <message>
        <source>ADC Channels</source>
        <translation>Каналы АЦП</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Канал</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Диапазон</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Усреднение</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Внутренняя</translation>
    </message>
    <message>
        <source>From external master</source>
        <translation>От внешнего ведущего</translation>
    </message>
    <message>
        <source>SYN1 Rise</source>
        <translation>SYN1 фронт</translation>
    </message>
    <message>
        <source>SYN2 Rise</source>
        <translation>SYN2 фронт</translation>
    </message>
    <message>
        <source>SYN1 Fall</source>
        <translation>SYN1 спад</translation>
    </message>
    <message>
        <source>SYN2 Fall</source>
        <translation>SYN2 спад</translation>
    </message>
    <message>
        <source>TRIG Rise</source>
        <translation>TRIG фронт</translation>
    </message>
    <message>
        <source>INT Rise</source>
        <translation>INT фронт</translation>
    </message>
    <message>
        <source>TRIG Fall</source>
        <translation>TRIG спад</translation>
    </message>
    <message>
        <source>INT Fall</source>
        <translation>INT спад</translation>
    </message>
    <message>
        <source>ADC Threshold Cross up</source>
        <translation>Переход порога АЦП вверх</translation>
    </message>
    <message>
        <source>ADC Threshold Cross down</source>
        <translation>Переход порога АЦП вниз</translation>
    </message>
    <message>
        <source>Above ADC Threshold</source>
        <translation>Выше порога АЦП</translation>
    </message>
    <message>
        <source>Below ADC Threshold </source>
        <translation>Ниже порога АЦП </translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Канал %1</translation>
    </message>
    <message>
        <source>All Channels</source>
        <translation>Все каналы</translation>
    </message>
    <message>
        <source>Comm. mode</source>
        <translation>С общей землёй</translation>
    </message>
    <message>
        <source>Diff.</source>
        <translation>Дифф.</translation>
    </message>
    <message>
        <source>Zero</source>
        <translation>Ноль</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>ADC configuration error</source>
        <translation>Ошибка конфигурации АЦП</translation>
    </message>
    <message>
        <source>DAC</source>
        <translation>ЦАП</translation>
    </message>
    <message>
        <source>Galvanic decoupling</source>
        <translation>Гальваническая развязка</translation>
    </message>
    <message>
        <source>BlackFin</source>
        <translation>BlackFin</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Industrial</source>
        <translation>Промышленный</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Циклический</translation>
    </message>
    <message>
        <source>Stream</source>
        <translation>Потоковый</translation>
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
    <message>
        <source>the firmware file %1 does not exist</source>
        <translation>файл прошивки %1 не существует</translation>
    </message>
    <message>
        <source>the firmware file %1 is not a regular file</source>
        <translation>файл прошивки %1 не является обычным файлом</translation>
    </message>
    <message>
        <source>the firmware file %1 cannot be read</source>
        <translation>не удаётся прочитать файл прошивки %1</translation>
    </message>
    <message>
        <source>Firmware update</source>
        <translation>Обновление прошивки</translation>
    </message>
    <message>
        <source>Cannot write firmware: %1</source>
        <translation>Не удалось записать прошивку: %1</translation>
    </message>
    <message>
        <source>the loader cannot reach %1 at the address %2</source>
        <translation>программа загрузки не может связаться с модулем %1 по адресу %2</translation>
    </message>
    <message>
        <source>%1 at the address %2 cannot be opened. It may be in its bootloader, waiting for firmware.

Write firmware to it without switching it to the bootloader?</source>
        <translation>Не удалось открыть модуль %1 по адресу %2. Возможно, модуль находится в режиме загрузчика и ожидает прошивку.

Записать в него прошивку без перевода в режим загрузчика?</translation>
    </message>
    <message>
        <source>The firmware update of %1 did not end successfully. The module may stay in its bootloader until firmware is written to it. While it is there, a module on USB is not listed, and writing firmware again from here is the only way back to it.

Write firmware again now?</source>
        <translation>Обновление прошивки модуля %1 не завершилось успешно. Модуль может оставаться в режиме загрузчика, пока в него не будет записана прошивка. В этом режиме модуль на USB не отображается в списке, и повторная запись прошивки отсюда — единственный способ вернуть его.

Записать прошивку ещё раз сейчас?</translation>
    </message>
    <message>
        <source>%1 is not listed again after its firmware update: it may still be in its bootloader</source>
        <translation>Модуль %1 не появился в списке после обновления прошивки: возможно, он всё ещё в режиме загрузчика</translation>
    </message>
    <message>
        <source>The loader reported that the firmware of %1 was written successfully, but the module is not listed again. It may still be in its bootloader. While it is there, a module on USB is not listed, and writing firmware again from here is the only way back to it.

Write firmware again now?</source>
        <translation>Загрузчик сообщил, что прошивка модуля %1 записана успешно, но модуль не появился в списке. Возможно, он всё ещё в режиме загрузчика. В этом режиме модуль на USB не отображается в списке, и повторная запись прошивки отсюда — единственный способ вернуть его.

Записать прошивку ещё раз сейчас?</translation>
    </message>
</context>
<context>
    <name>M730DoutPinStatesDialog</name>
    <message>
        <source>Digital Output Pin States</source>
        <translation>Состояния цифровых выходов</translation>
    </message>
    <message>
        <source>HEX Value</source>
        <translation>Значение HEX</translation>
    </message>
    <message>
        <source>DO%1</source>
        <translation>DO%1</translation>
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
        <translation>&amp;Параметры сигналов</translation>
    </message>
    <message>
        <source>Show panel with signal parameters</source>
        <translation>Показать панель параметров сигналов</translation>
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
        <translation>Настроить IP-&amp;адреса подключения...</translation>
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
        <translation>Обновить п&amp;рошивку...</translation>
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
    <name>NetworkBrowserDialog</name>
    <message>
        <source>Local Network Devices</source>
        <translation>Устройства в локальной сети</translation>
    </message>
    <message>
        <source>Enable network devices discovery</source>
        <translation>Включить обнаружение сетевых устройств</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Application Settings</source>
        <translation>Настройки приложения</translation>
    </message>
    <message>
        <source>ADC data processing</source>
        <translation>Обработка данных АЦП</translation>
    </message>
    <message>
        <source>Processing block time</source>
        <translation>Длительность блока обработки</translation>
    </message>
    <message>
        <source>Processing block interval</source>
        <translation>Интервал блоков обработки</translation>
    </message>
    <message>
        <source>Spectral Processing</source>
        <translation>Спектральная обработка</translation>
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

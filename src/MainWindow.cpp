#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AppIdentity.h"
#include "AppSettings.h"
#include "DataBlockFile.h"
#include "Environment.h"
#include "PlainMessageBox.h"
#include "SaveFileDialog.h"
#include "SettingsDialog.h"
#include "SettingsFileCheck.h"
#include "SettingsStoreGuard.h"
#include "ThreadsEndWait.h"
#include "TranslationLookup.h"
#include "WindowPlacement.h"
#include "ProcessPlugin.h"
#include "ChannelSignalParamPanel.h"
#include "in/AdcReceiver.h"
#include "in/InReceiveLauncher.h"
#include "proc/ACDCEstimatePlugin.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/SpectrumPlugin.h"
#include "plot/BlockTimeGraphPlugin.h"
#include "plot/SpectrumGraphPlugin.h"
#include "devs/DeviceTree.h"
#include "devs/IpAddrConfig/IpAddrConfig.h"
#include "devs/IpAddrConfig/IpAddrConnector.h"
#include "devs/IpAddrConfig/IpAddrConfigDialog.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserDialog.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserModel.h"
#include "devs/Device.h"
#include "log/Log.h"
#include "log/LogPanel.h"

#include <QActionGroup>
#include <cmath>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QScrollBar>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QSaveFile>
#include <QScopedPointer>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// The icons live in a static library, so their registration must be pulled
// in explicitly; Q_INIT_RESOURCE only works outside a namespace.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace KvMeasStudio {

namespace {
const char configFileExt[] = ".kvmeascfg";
// How long closing waits for a module call before the process ends anyway.
const int closeWaitMs = 6000;

// A dock shows its title as it stands; "&x" marks a mnemonic only in menus.
QString withoutMnemonic(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && ++i >= text.size())
            break;
        shown.append(text.at(i));
    }
    return shown;
}

// QSettings tells only that it could not write the file; QSaveFile, which
// writes it the same way, tells why. The probe leaves nothing behind.
QString writeFailureReason(const QString &file)
{
    QSaveFile probe(file);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.cancelWriting();
        return QString();
    }
    return probe.errorString();
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow), m_running(false), m_curCfgFileEdit(nullptr), m_logPanel(nullptr)
{
    // First of all: nothing may open a damaged settings store.
    const QString storeWarning = SettingsStoreGuard::setAsideIfRefused();
    initIconResources();
    ui->setupUi(this);
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") +
                   QCoreApplication::applicationVersion());
    createLanguageMenu();

    m_logPanel = new KvMeas::LogPanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_logPanel);
    m_logPanel->hide();
    if (!storeWarning.isEmpty())
        KvMeas::Log::instance()->warning(storeWarning);

    m_curCfgFileEdit = new QLineEdit();
    m_curCfgFileEdit->setReadOnly(true);
    ui->toolBar->addWidget(m_curCfgFileEdit);

    ui->refreshDevButton->setDefaultAction(ui->actionRefreshDevList);

    Environment *env = Environment::instance();
    DeviceTree *devTree = new DeviceTree(ui->devicesTree, this);
    env->init(devTree, ui->centralWidgetLout);

    devTree->addAction(KvDevPlugin::ActionTypeDevConfig, ui->actionDevCfg);
    devTree->addAction(KvDevPlugin::ActionTypeDevIfaceConfig, ui->actionDevIfaceSettings);
    devTree->addAction(KvDevPlugin::ActionTypeDevUpdateFirmware, ui->actionDevUpdateFirmware);
    devTree->addAction(KvDevPlugin::ActionTypeAsyncIO, ui->actionAsyncIO);

    // Block path: the receiver, then the block plug-ins in processing order
    // (AC/DC, time graph, spectrum, spectrum graph).
    env->addPlugin(new AdcBlockReceivePlugin(this));
    env->addPlugin(new ACDCEstimatePlugin(this));
    env->addPlugin(new BlockTimeGraphPlugin(this));
    env->addPlugin(new SpectrumPlugin(this));
    env->addPlugin(new SpectrumGraphPlugin(this));
    addDockWidget(Qt::BottomDockWidgetArea, env->chSignalParamsPanel());

    KvMeas::AppSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    const bool layoutRestored = restoreState(settings.value(QStringLiteral("state")).toByteArray(), 0);
    const QRect placed =
        WindowPlacement::onScreen(settings.value(QStringLiteral("size")), settings.value(QStringLiteral("pos")));
    resize(placed.size());
    move(placed.topLeft());
    settings.endGroup();
    m_cfgFilesPath = settings.value(QStringLiteral("LastConfigFile"), QCoreApplication::applicationDirPath()).toString();
    m_curCfgFile = settings.value(QStringLiteral("ConfigFile")).toString();

    connect(ui->actionShowDevsPanel, SIGNAL(triggered(bool)), ui->devicePanel, SLOT(setVisible(bool)));
    connect(ui->devicePanel, SIGNAL(visibilityChanged(bool)), ui->actionShowDevsPanel, SLOT(setChecked(bool)));
    connect(ui->actionShowSigParamsPanel, SIGNAL(triggered(bool)), env->chSignalParamsPanel(),
            SLOT(setVisible(bool)));
    connect(env->chSignalParamsPanel(), SIGNAL(visibilityChanged(bool)), ui->actionShowSigParamsPanel,
            SLOT(setChecked(bool)));
    connect(env->outGenerator(), SIGNAL(deviceError(QSharedPointer<KvMeas::Device>,KvMeas::Error,QString,QString)),
            this, SLOT(showDeviceError(QSharedPointer<KvMeas::Device>,KvMeas::Error,QString,QString)));
    connect(env->outGenerator(), SIGNAL(deviceGenUnderflow(QSharedPointer<KvMeas::Device>)), this,
            SLOT(indicateOutGenUnderflow(QSharedPointer<KvMeas::Device>)));
    connect(env->inLauncher(), SIGNAL(deviceError(QSharedPointer<KvMeas::Device>,KvMeas::Error,QString,QString)),
            this, SLOT(showDeviceError(QSharedPointer<KvMeas::Device>,KvMeas::Error,QString,QString)));
    connect(env->netBrowser(), SIGNAL(error(KvMeas::Error)), this, SLOT(onBrowseError(KvMeas::Error)));
    connect(ui->actionShowLogPanel, SIGNAL(triggered(bool)), m_logPanel, SLOT(setVisible(bool)));
    connect(m_logPanel, SIGNAL(visibilityChanged(bool)), ui->actionShowLogPanel, SLOT(setChecked(bool)));
    connect(ui->actionNewConfig, SIGNAL(triggered(bool)), this, SLOT(newConfig()));
    connect(ui->actionConfigSave, SIGNAL(triggered(bool)), this, SLOT(saveConfigToFile()));
    connect(ui->actionConfigLoad, SIGNAL(triggered(bool)), this, SLOT(loadConfigFromFile()));

    // Remembered addresses can take a connection time-out each: they are
    // connected once the window is up.
    env->ipConfig()->holdConnections();
    connect(env->ipConfig(), SIGNAL(connectionsDone()), this, SLOT(onAddressesConnected()));
    bool loaded = false;
    if (!m_curCfgFile.isEmpty()) {
        QString why;
        loaded = loadConfigFromFile(m_curCfgFile, &why);
        if (!loaded) {
            // The store still holds the last session's settings: use them,
            // and keep the file name so it is tried again next time.
            KvMeas::Log::instance()->warning(
                tr("Cannot read configuration file \"%1\" (%2); the application settings are loaded instead")
                    .arg(m_curCfgFile, why));
        }
    }
    if (!loaded)
        env->loadSettings(settings);

    setLanguage(settings.value(QStringLiteral("lang")).toString());
    retranslateUi();

    KvMeas::Log::instance()->info(tr("Application started"));

    awaitRememberedNetworkDevices();
    devTree->refreshDeviceList(true);
    if (!layoutRestored)
        fitDevicePanel();
    QTimer::singleShot(0, this, SLOT(connectRememberedAddresses()));
}

void MainWindow::connectRememberedAddresses()
{
    m_connectingRemembered = Environment::instance()->ipConfig()->connectPending();
}

// The devices behind the remembered addresses join the list in one refresh,
// which would close the devices of a run.
void MainWindow::onAddressesConnected()
{
    if (!m_connectingRemembered)
        return;
    m_connectingRemembered = false;
    if (m_running)
        m_refreshAfterRun = true;
    else
        deviceTree()->refreshDeviceList(true);
}

// The first time, the devices panel is made wide enough for the devices
// listed, within a third of the window; later the user's layout stands.
void MainWindow::fitDevicePanel()
{
    QTreeWidget *tree = ui->devicesTree;
    const QMargins margins = ui->dockWidgetContents->layout()->contentsMargins();
    const int wanted = static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0) + 2 * tree->frameWidth()
                       + tree->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
    if (wanted > ui->devicePanel->width())
        resizeDocks({ui->devicePanel}, {qMin(wanted, width() / 3)}, Qt::Horizontal);
}

// Gives the network modules ticked in the last session up to 2 s to be found
// again; the ones not seen are no longer ticked automatically.
void MainWindow::awaitRememberedNetworkDevices()
{
    NetworkBrowserModel *browser = Environment::instance()->netBrowser();
    if (!browser->browseIsEnabled())
        return;
    QElapsedTimer clock;
    clock.start();
    // Wakes the waiting below at least every 100 ms without spinning.
    QTimer tick;
    tick.start(100);
    while (!browser->allEnabledDevsPresent() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    browser->removeNotPresentDevs();
}

MainWindow::~MainWindow()
{
    // A run still going has threads that reach the registry: they are
    // stopped and joined before it goes.
    if (m_running) {
        streamStop();
        clearStreamResources();
    }
    delete ui;
    // The registry's pointers lead into this window; let it go while the
    // application object is still alive.
    Environment::destroyInstance();
}

DeviceTree *MainWindow::deviceTree() const
{
    return Environment::instance()->deviceTree();
}

void MainWindow::on_actionStart_triggered()
{
    if (m_running)
        return;
    const QList<QSharedPointer<KvMeas::Device> > devs = deviceTree()->selectedList();
    // Long blocks of many fast channels could take more memory than the
    // machine has: such a run is not started.
    const AdcBlockReceivePlugin *blocks = qobject_cast<AdcBlockReceivePlugin *>(
        Environment::instance()->plugin(AdcBlockReceivePlugin::typePluginName()));
    const double need = blocks ? blocks->memoryNeed(devs) : 0;
    if (need > AdcBlockReceivePlugin::memoryLimit()) {
        const double mb = 1024.0 * 1024.0;
        PlainMessageBox::critical(this, tr("Start error"),
                                  tr("The data blocks of this run would take up to %1 MB of memory, more than the "
                                     "%2 MB they may use. Shorten the block time or the interval, or acquire fewer "
                                     "channels or at a lower frequency.")
                                      .arg(std::ceil(need / mb), 0, 'f', 0)
                                      .arg(std::floor(AdcBlockReceivePlugin::memoryLimit() / mb), 0, 'f', 0));
        return;
    }

    setIdleActionsEnabled(false);
    clearStreamResources();

    for (const QSharedPointer<KvMeas::Device> &dev : devs)
        dev->configure();

    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (ProcessPlugin *p : plugins)
        p->procStartPrepare();
    for (ProcessPlugin *p : plugins)
        p->procStart();

    m_running = true;
    deviceTree()->setRunInProgress(true);
    ui->actionStop->setEnabled(true);

    if (runningDevs() == 0) {
        PlainMessageBox::critical(this, tr("Start error"), tr("No device has been started"));
        streamStop();
    }
}

void MainWindow::on_actionStop_triggered()
{
    streamStop();
}

void MainWindow::on_actionRefreshDevList_triggered()
{
    deviceTree()->refreshDeviceList(true);
}

void MainWindow::on_actionQuit_triggered()
{
    close();
}

void MainWindow::on_actIpAddrConfig_triggered()
{
    IpAddrConfigDialog dlg(Environment::instance()->ipConfig(), this);
    if (dlg.exec() == QDialog::Accepted && !m_running)
        deviceTree()->refreshDeviceList(true);
}

void MainWindow::on_actionBrowseNetworkDevices_triggered()
{
    NetworkBrowserDialog dlg(this);
    if (dlg.exec() == QDialog::Accepted && !m_running)
        deviceTree()->refreshDeviceList(true);
}

void MainWindow::streamStop()
{
    stopRun(QDeadlineTimer(QDeadlineTimer::Forever));
}

bool MainWindow::stopRun(QDeadlineTimer deadline, QString *blocked)
{
    // A Stop already waiting (an error box or a close reached from its wait)
    // finishes the stop itself.
    if (!m_running || m_stopping)
        return true;
    m_stopping = true;
    ui->actionStop->setEnabled(false);
    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (ProcessPlugin *p : plugins)
        p->procStopRequest();
    if (!awaitReceivers(deadline, blocked))
        return false;
    for (ProcessPlugin *p : plugins)
        p->procStop();
    m_running = false;
    m_stopping = false;
    deviceTree()->setRunInProgress(false);
    setIdleActionsEnabled(true);
    if (m_closeRequested) {
        m_closeRequested = false;
        QTimer::singleShot(0, this, SLOT(close()));
    } else if (m_refreshAfterRun && deadline.isForever()) {
        m_refreshAfterRun = false;
        deviceTree()->refreshDeviceList(true);
    }
    return true;
}

// A receive call can block far beyond its time-out; the window keeps
// painting meanwhile, behind a box naming the modules waited for.
bool MainWindow::awaitReceivers(QDeadlineTimer deadline, QString *blocked)
{
    ThreadsEndWait wait(this, tr("Stopping: waiting for a data receive call of %1 to return..."));
    const QList<AdcReceiver *> receivers = Environment::instance()->inLauncher()->adcReceivers();
    // Those that ended already too: their last reports come within the Stop.
    for (AdcReceiver *receiver : receivers)
        wait.add(receiver, receiver->device()->devStr());
    m_stopWait = &wait;
    const bool ended = wait.wait(deadline);
    m_stopWait = nullptr;
    if (!ended && blocked)
        *blocked = wait.pendingNames();
    // A close that came during a Stop shortened its wait.
    if (!ended && m_closeRequested)
        endProcessNow(wait.pendingNames());
    return ended;
}

// The settings are saved by now. A thread still inside a module call may
// neither be freed under nor left behind, so the process ends without
// unwinding: the system closes the module handles.
void MainWindow::endProcessNow(const QString &blocked)
{
    const QByteArray text =
        tr("A module call of %1 has not returned; the application ends without waiting for it")
            .arg(blocked)
            .toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

void MainWindow::setIdleActionsEnabled(bool enabled)
{
    ui->actionStart->setEnabled(enabled);
    ui->actionRefreshDevList->setEnabled(enabled);
    ui->actionConfigLoad->setEnabled(enabled);
}

void MainWindow::clearStreamResources()
{
    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (ProcessPlugin *p : plugins)
        p->procClear();
}

unsigned int MainWindow::runningDevs() const
{
    Environment *env = Environment::instance();
    return unsigned(env->inLauncher()->runningDevs() + env->outGenerator()->runningDevs());
}

void MainWindow::showDeviceError(QSharedPointer<KvMeas::Device> dev, KvMeas::Error err, QString caption,
                                 QString message)
{
    QString text = dev ? dev->devStr() + QStringLiteral(": ") : QString();
    text += message + QStringLiteral(" (%1): %2").arg(err.errorCode()).arg(err.msg());
    PlainMessageBox::critical(this, caption, text);
    if (runningDevs() == 0)
        streamStop();
}

void MainWindow::onBrowseError(KvMeas::Error err)
{
    PlainMessageBox::critical(this, tr("Device discovery error"),
                              tr("Error occured during device discovery") +
                                  QStringLiteral(" (%1): %2").arg(err.errorCode()).arg(err.msg()));
}

void MainWindow::indicateOutGenUnderflow(QSharedPointer<KvMeas::Device> dev)
{
    KvMeas::Log::instance()->warning(tr("Output generation buffer underflow occured"), dev.data());
}

void MainWindow::on_actionSettingsDialog_triggered()
{
    SettingsDialog dlg(this);
    dlg.exec();
}

void MainWindow::on_actionSaveDataBlock_triggered()
{
    // Blocks that arrive while the file dialog is open are not written.
    auto *receiver = qobject_cast<AdcBlockReceivePlugin *>(
        Environment::instance()->plugin(AdcBlockReceivePlugin::typePluginName()));
    const QList<QSharedPointer<DataBlock> > blocks =
        receiver ? receiver->lastDataBlocks() : QList<QSharedPointer<DataBlock> >();
    // No channel, or one without a block yet, leaves no frame to write.
    if (DataBlockFile::frameCount(blocks) == 0) {
        PlainMessageBox::critical(this, tr("Error"), tr("No data to save!"));
        return;
    }
    const QString name = SaveFileDialog::getSaveFileName(this, tr("Saving data block"),
                                                         QCoreApplication::applicationDirPath(), QStringLiteral("*.bin"));
    if (name.isEmpty())
        return;
    QString why;
    switch (DataBlockFile::write(name, blocks, &why)) {
    case DataBlockFile::NoData:
        PlainMessageBox::critical(this, tr("Error"), tr("No data to save!"));
        break;
    case DataBlockFile::NotOpened:
        PlainMessageBox::critical(this, tr("Error"), fileFailureText(tr("Cannot open file for write!"), name, why));
        break;
    case DataBlockFile::WriteFailed:
        PlainMessageBox::critical(this, tr("Error"), tr("Cannot write data block to file: %1").arg(why));
        break;
    case DataBlockFile::Written:
        PlainMessageBox::information(this, tr("Saving data block"), tr("Data block was saved successfully"));
        break;
    }
}

void MainWindow::on_actionSaveImage_triggered()
{
    const QString name = SaveFileDialog::getSaveFileName(this, tr("Saving screen image"),
                                                         QCoreApplication::applicationDirPath(), QStringLiteral("*.jpg"));
    if (name.isEmpty())
        return;
    QPixmap image(size());
    render(&image);
    // The format follows the suffix; a suffix that names none fails here.
    QImageWriter writer(name);
    writer.setQuality(100);
    if (writer.write(image.toImage()))
        PlainMessageBox::information(this, tr("Saving screen image"), tr("Screen image saved successfully"));
    else
        PlainMessageBox::critical(this, tr("Error"),
                                  fileFailureText(tr("Cannot save screen image to file!"), name, writer.errorString()));
}

void MainWindow::newConfig()
{
    setCurrentConfigFile(QString());
}

void MainWindow::saveConfigToFile()
{
    const QString title = tr("Save application configuration");
    const QString name = SaveFileDialog::getSaveFileName(this, title, m_cfgFilesPath, configFileFilter());
    if (name.isEmpty())
        return;
    QString why;
    if (!saveConfigToFile(name, &why)) {
        PlainMessageBox::critical(this, title, fileFailureText(tr("Save configuration error"), name, why));
        return;
    }
    m_cfgFilesPath = name;
    setCurrentConfigFile(name);
    PlainMessageBox::information(this, title, tr("Configuration was saved succefully"));
}

void MainWindow::loadConfigFromFile()
{
    if (m_running)
        return;
    const QString title = tr("Load application configuration");
    const QString name = QFileDialog::getOpenFileName(this, title, m_cfgFilesPath, configFileFilter());
    if (name.isEmpty())
        return;
    // A file that cannot be used is refused before the last run's data
    // are freed.
    QString why;
    QScopedPointer<QSettings> settings(openConfigFile(name, &why));
    if (!settings) {
        PlainMessageBox::critical(this, title, fileFailureText(tr("Open configuration file error"), name, why));
        return;
    }
    clearStreamResources();
    applyConfigFile(*settings, name);
    m_cfgFilesPath = name;
    PlainMessageBox::information(this, title, tr("Configuration was loaded successfully"));
}

bool MainWindow::saveConfigToFile(QString file, QString *error)
{
    // Writing merges into an existing file, which QSettings reads first.
    if (QFileInfo::exists(file)) {
        const SettingsFileCheck check(file);
        if (!check.accepted()) {
            if (error)
                *error = check.reason();
            return false;
        }
    }
    QSettings settings(file, QSettings::IniFormat);
    Environment::instance()->saveSettings(settings);
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return true;
    case QSettings::AccessError:
        if (error) {
            const QString why = writeFailureReason(file);
            *error = why.isEmpty() ? tr("the file cannot be written")
                                   : tr("the file cannot be written: %1").arg(why);
        }
        return false;
    case QSettings::FormatError:
        if (error)
            *error = tr("the file is not in the settings format");
        return false;
    }
    return false;
}

bool MainWindow::loadConfigFromFile(QString file, QString *error)
{
    QScopedPointer<QSettings> settings(openConfigFile(file, error));
    if (!settings)
        return false;
    applyConfigFile(*settings, file);
    return true;
}

QSettings *MainWindow::openConfigFile(const QString &file, QString *error)
{
    // QSettings reports no error for a file that does not exist, and must
    // never see a file that the check refuses.
    const SettingsFileCheck check(file);
    if (!check.accepted()) {
        if (error)
            *error = check.reason();
        return nullptr;
    }
    QScopedPointer<QSettings> settings(new QSettings(file, QSettings::IniFormat));
    if (settings->status() != QSettings::NoError) {
        if (error)
            *error = tr("the file is not in the settings format");
        return nullptr;
    }
    // Qt takes almost any text (random bytes, an empty file, another
    // program's INI file) as settings; loading one would reset everything
    // to defaults.
    if (!settings->childGroups().contains(Environment::settingsGroup())) {
        if (error)
            *error = tr("the file holds no configuration of this application");
        return nullptr;
    }
    return settings.take();
}

void MainWindow::applyConfigFile(QSettings &settings, const QString &file)
{
    Environment::instance()->loadSettings(settings);
    // The devices take the configurations just loaded, not their own.
    deviceTree()->refreshDeviceList(false);
    setCurrentConfigFile(file);
}

void MainWindow::setCurrentConfigFile(const QString &file)
{
    m_curCfgFile = file;
    m_curCfgFileEdit->setText(file);
}

QString MainWindow::fileFailureText(const QString &what, const QString &file, const QString &reason) const
{
    QString text = what + QLatin1Char('\n') + tr("File: %1").arg(QDir::toNativeSeparators(file));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + tr("Reason: %1").arg(reason);
    return text;
}

QString MainWindow::configFileFilter() const
{
    return QStringLiteral("%1 (*%2)").arg(tr("Application configuration"), QLatin1String(configFileExt));
}

void MainWindow::createLanguageMenu()
{
    QActionGroup *group = new QActionGroup(ui->menuLanguage);
    group->setExclusive(true);
    connect(group, SIGNAL(triggered(QAction*)), this, SLOT(onLanguageChanged(QAction*)));
    ui->actionLangSystem->setData(QString());
    ui->actionLangRussian->setData(QStringLiteral("ru"));
    ui->actionLangEnglish->setData(QStringLiteral("en"));
    group->addAction(ui->actionLangSystem);
    group->addAction(ui->actionLangRussian);
    group->addAction(ui->actionLangEnglish);
}

void MainWindow::onLanguageChanged(QAction *action)
{
    const QString name = action->data().toString();
    if (name != m_curLangName)
        setLanguage(name);
}

void MainWindow::setLanguage(QString name)
{
    m_curLangName = name;
    QLocale locale = name.isEmpty() ? QLocale::system() : QLocale(name);
    const QList<QAction *> actions = ui->menuLanguage->actions();
    for (QAction *action : actions) {
        if (action->data().toString() == name)
            action->setChecked(true);
    }
    const QStringList dirs = TranslationLookup::directories();
    const QList<QPair<QTranslator *, QString> > own = {
        {&m_translator, QStringLiteral("kvmeasstudio")},
        {&m_translatorKvMeas, QStringLiteral("kvmeas")},
        {&m_translatorTarvo, QStringLiteral("qttarvodialog")},
        {&m_translatorDevIfaceCfg, QStringLiteral("qtdevifaceconfigdialog")},
    };
    QStringList missing;
    for (const auto &t : own) {
        if (!switchTranslator(*t.first, locale, t.second, dirs) && TranslationLookup::isShipped(t.second, locale))
            missing << t.second;
    }
    switchTranslator(m_translatorQt, locale, QStringLiteral("qt"),
                     {QLibraryInfo::location(QLibraryInfo::TranslationsPath)});
    if (!missing.isEmpty()) {
        KvMeas::Log::instance()->warning(
            tr("Translation files %1 for the language \"%2\" were found neither in \"%3\" nor in \"%4\"; "
               "their texts are shown in English")
                .arg(missing.join(QStringLiteral(", ")), name.isEmpty() ? locale.name() : name,
                     QDir(dirs.at(0)).absolutePath(), dirs.at(1)));
    }
}

bool MainWindow::switchTranslator(QTranslator &translator, QLocale &locale, QString base, QStringList dirs)
{
    QCoreApplication::removeTranslator(&translator);
    bool loaded = false;
    for (const QString &dir : dirs) {
        if ((loaded = translator.load(locale, base, QStringLiteral("_"), dir)))
            break;
    }
    QCoreApplication::installTranslator(&translator);
    return loaded;
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

void MainWindow::retranslateUi()
{
    ui->retranslateUi(this);
    ui->devicePanel->setWindowTitle(withoutMnemonic(ui->devicePanel->windowTitle()));
    Environment::instance()->chSignalParamsPanel()->retranslate();
    KvMeas::Log::instance()->retranslate();
    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (ProcessPlugin *p : plugins)
        p->retranslate();
}

void MainWindow::saveSettings()
{
    KvMeas::AppSettings settings;
    if (isVisible() && !isMinimized()) {
        settings.beginGroup(QStringLiteral("MainWindow"));
        settings.setValue(QStringLiteral("state"), saveState(0));
        settings.setValue(QStringLiteral("size"), size());
        settings.setValue(QStringLiteral("pos"), pos());
        settings.endGroup();
    }
    settings.setValue(QStringLiteral("lang"), m_curLangName);
    settings.setValue(QStringLiteral("LastConfigFile"), m_cfgFilesPath);
    settings.setValue(QStringLiteral("ConfigFile"), m_curCfgFile);
    Environment::instance()->saveSettings(settings);
    deviceTree()->saveDevicesState(settings);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A connection that ends from now on must not refresh the list, which
    // would open every module just before all are closed.
    m_connectingRemembered = false;
    const QDeadlineTimer deadline(closeWaitMs);
    if (m_stopping) {
        // A Stop waits for a receive call: it now waits no longer than a
        // close may, then closes the window or ends the process.
        Environment::instance()->netBrowser()->browseStop();
        saveSettings();
        m_closeRequested = true;
        if (m_stopWait)
            m_stopWait->limit(deadline);
        event->ignore();
        return;
    }
    Environment::instance()->netBrowser()->browseStop();
    saveSettings();
    if (m_running) {
        QString blocked;
        if (!stopRun(deadline, &blocked))
            endProcessNow(blocked);
        clearStreamResources();
    }
    const QList<IpAddrConnector *> connecting = Environment::instance()->ipConfig()->stopConnections();
    if (!connecting.isEmpty()) {
        ThreadsEndWait wait(this, tr("Closing: waiting for the connection to IP address %1 to end..."));
        for (IpAddrConnector *connector : connecting)
            wait.add(connector, connector->addresses());
        if (!wait.wait(deadline))
            endProcessNow(wait.pendingNames());
    }
    const QList<QSharedPointer<KvMeas::Device> > devs = deviceTree()->devlist();
    for (const QSharedPointer<KvMeas::Device> &dev : devs)
        dev->close();
    event->accept();
}

} // namespace KvMeasStudio

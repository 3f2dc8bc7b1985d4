#ifndef KVMEASSTUDIO_MAINWINDOW_H
#define KVMEASSTUDIO_MAINWINDOW_H

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QSharedPointer>
#include <QStringList>
#include <QTranslator>

#include "Error.h"

class QAction;
class QLineEdit;
class QLocale;
class QSettings;
class Ui_MainWindow;

namespace KvMeas {
class Device;
class LogPanel;
} // namespace KvMeas

namespace KvMeasStudio {

class DeviceTree;
class ThreadsEndWait;

// The only top-level window: builds the registry, drives the run life cycle
// of every registered plug-in and reports device errors.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_actionStart_triggered();
    void on_actionStop_triggered();
    void on_actionRefreshDevList_triggered();
    void on_actionQuit_triggered();
    void on_actIpAddrConfig_triggered();
    void on_actionBrowseNetworkDevices_triggered();
    void on_actionSettingsDialog_triggered();
    void on_actionSaveDataBlock_triggered();
    void on_actionSaveImage_triggered();

    void showDeviceError(QSharedPointer<KvMeas::Device> dev, KvMeas::Error err, QString caption, QString message);
    void onBrowseError(KvMeas::Error err);
    void indicateOutGenUnderflow(QSharedPointer<KvMeas::Device> dev);
    void onLanguageChanged(QAction *action);
    void newConfig();
    void saveConfigToFile();
    void loadConfigFromFile();
    void connectRememberedAddresses();
    void onAddressesConnected();

private:
    void saveSettings();
    void clearStreamResources();
    void retranslateUi();
    void createLanguageMenu();
    void setLanguage(QString name);
    // Loads from the first of the folders that holds the file; false when
    // none does (the translator is then installed empty).
    bool switchTranslator(QTranslator &translator, QLocale &locale, QString base, QStringList dirs);
    // On failure *error (when given) says why, for the caller's message.
    bool saveConfigToFile(QString file, QString *error = nullptr);
    bool loadConfigFromFile(QString file, QString *error = nullptr);
    // The file as settings, or null (and *error) when it must not be read.
    QSettings *openConfigFile(const QString &file, QString *error);
    void applyConfigFile(QSettings &settings, const QString &file);
    void setCurrentConfigFile(const QString &file);
    // The text of a failed file operation's box: what failed, the file and,
    // when known, why.
    QString fileFailureText(const QString &what, const QString &file, const QString &reason) const;
    QString configFileFilter() const;
    unsigned int runningDevs() const;
    void streamStop();
    // False when a receive call had not returned by the deadline; the run is
    // then left stopping, its threads untouched.
    bool stopRun(QDeadlineTimer deadline, QString *blocked = nullptr);
    bool awaitReceivers(QDeadlineTimer deadline, QString *blocked);
    [[noreturn]] void endProcessNow(const QString &blocked);
    void awaitRememberedNetworkDevices();
    void fitDevicePanel();
    void setIdleActionsEnabled(bool enabled);
    DeviceTree *deviceTree() const;

    Ui_MainWindow *ui;
    bool m_running;
    QString m_curCfgFile;
    QString m_cfgFilesPath;
    QLineEdit *m_curCfgFileEdit;
    KvMeas::LogPanel *m_logPanel;
    QTranslator m_translator;
    QTranslator m_translatorKvMeas;
    QTranslator m_translatorTarvo;
    QTranslator m_translatorDevIfaceCfg;
    QTranslator m_translatorQt;
    QString m_curLangName;
    // A Stop is waiting for the receivers to end.
    bool m_stopping = false;
    bool m_closeRequested = false;
    ThreadsEndWait *m_stopWait = nullptr;
    // The remembered addresses are being connected after start-up.
    bool m_connectingRemembered = false;
    // They came during a run: the device list follows when it ends.
    bool m_refreshAfterRun = false;
};

} // namespace KvMeasStudio

#endif

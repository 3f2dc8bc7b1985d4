#ifndef KVMEASSTUDIO_ENVIRONMENT_H
#define KVMEASSTUDIO_ENVIRONMENT_H

#include <QList>
#include <QPointer>
#include <QString>

#include "in/InDataChannelsConfig.h"
#include "in/InReceiveLauncher.h"
#include "out/OutSigGenaration.h"

class QSettings;
class QVBoxLayout;

namespace KvMeasStudio {

class ProcessPlugin;
class DeviceTree;
class ChannelSignalParamPanel;
class IpAddrConfig;
class NetworkBrowserModel;

// The process-wide registry through which the parts of the application reach
// each other. The main window completes it once at start-up; afterwards the
// plug-in list never changes, so the block-processing thread reads it
// without a lock.
class Environment {
public:
    static Environment *instance();
    // Tears the registry down while the application object still exists;
    // the next instance() starts a fresh one.
    static void destroyInstance();

    void init(DeviceTree *devTree, QVBoxLayout *mainWgtLout);
    void addPlugin(ProcessPlugin *plugin);

    ProcessPlugin *plugin(const QString &name) const;
    QList<ProcessPlugin *> processPlugings() const { return m_procPlugings; }

    QVBoxLayout *mainWidgetLout() const { return m_mainWgtLout; }
    DeviceTree *deviceTree() const { return m_devTree; }
    // Null until the panel, the IP address list and the network browser
    // model join the registry.
    ChannelSignalParamPanel *chSignalParamsPanel() const;
    IpAddrConfig *ipConfig() const { return m_ipConfig; }
    InReceiveLauncher *inLauncher() { return &m_inLauncher; }
    OutSigGenaration *outGenerator() { return &m_outGen; }
    InDataChannelsConfig *channelsConfig() { return &m_inChCfg; }
    NetworkBrowserModel *netBrowser() const { return m_netBrowser; }

    // The one group at the root of the tree below; a configuration file
    // without it holds no configuration of this application.
    static QString settingsGroup();
    void loadSettings(QSettings &settings);
    void saveSettings(QSettings &settings) const;

private:
    Environment() = default;
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    // Owned by the main window once docked there; by the registry until then.
    QPointer<ChannelSignalParamPanel> m_chSigPanel;
    DeviceTree *m_devTree = nullptr;
    InReceiveLauncher m_inLauncher;
    OutSigGenaration m_outGen;
    InDataChannelsConfig m_inChCfg;
    QVBoxLayout *m_mainWgtLout = nullptr;
    QList<ProcessPlugin *> m_procPlugings;
    NetworkBrowserModel *m_netBrowser = nullptr;
    IpAddrConfig *m_ipConfig = nullptr;
};

} // namespace KvMeasStudio

#endif

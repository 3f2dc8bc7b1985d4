/*
 * Creates and tears down the one process-wide Environment, keeps the process plug-ins in
 * registration order and finds them by object name, and passes a QSettings tree down to the parts
 * it holds. instance() creates the object on first use with a double-checked lock, and
 * destroyInstance() deletes it and resets the pointer. init() must run before loadSettings() or
 * saveSettings() can reach the device tree, the IP address list and the browser, which are skipped
 * while null. Everything is read and written under the settingsGroup() group, with plug-in
 * settings in a nested ProcessPlugins group.
 */
#include "Environment.h"
#include "ChannelSignalParamPanel.h"
#include "ProcessPlugin.h"
#include "devs/DeviceTree.h"
#include "devs/IpAddrConfig/IpAddrConfig.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserModel.h"

#include <QMutex>
#include <QSettings>
#include <atomic>

namespace KvMeasStudio {

namespace {
std::atomic<Environment *> g_instance{nullptr};
QMutex g_instanceLock;
} // namespace

Environment *Environment::instance()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished object without taking the mutex.
    Environment *env = g_instance.load(std::memory_order_acquire);
    if (env)
        return env;
    QMutexLocker locker(&g_instanceLock);
    // A relaxed load is enough here because the mutex already orders it against the store made
    // under the same lock.
    env = g_instance.load(std::memory_order_relaxed);
    if (!env) {
        env = new Environment();
        g_instance.store(env, std::memory_order_release);
    }
    return env;
}

void Environment::destroyInstance()
{
    QMutexLocker locker(&g_instanceLock);
    // exchange() hands back the old pointer and leaves null in its place; when no instance exists,
    // null is deleted, which does nothing.
    delete g_instance.exchange(nullptr);
}

Environment::~Environment()
{
    delete m_netBrowser;
    delete m_ipConfig;
    // Once the panel has a parent, that parent deletes it; the QPointer turns null if the panel
    // was destroyed first.
    if (m_chSigPanel && !m_chSigPanel->parent())
        delete m_chSigPanel;
}

void Environment::init(DeviceTree *devTree, QVBoxLayout *mainWgtLout)
{
    m_mainWgtLout = mainWgtLout;
    m_devTree = devTree;
    // The list order is the order in which callers walk the plug-ins, so these three come ahead of
    // any plug-in added after init().
    addPlugin(&m_inLauncher);
    addPlugin(&m_outGen);
    addPlugin(devTree);
    // These reach the device tree's family plug-ins from their constructors.
    m_ipConfig = new IpAddrConfig();
    m_chSigPanel = new ChannelSignalParamPanel();
    m_netBrowser = new NetworkBrowserModel();
}

ChannelSignalParamPanel *Environment::chSignalParamsPanel() const
{
    return m_chSigPanel;
}

void Environment::addPlugin(ProcessPlugin *plugin)
{
    m_procPlugings.append(plugin);
}

ProcessPlugin *Environment::plugin(const QString &name) const
{
    for (ProcessPlugin *p : m_procPlugings) {
        // The first plug-in with the name wins, so a later duplicate is never returned; an unknown
        // name gives nullptr.
        if (p->objectName() == name)
            return p;
    }
    return nullptr;
}

QString Environment::settingsGroup()
{
    return QStringLiteral("KvMeasEnviroment");
}

void Environment::loadSettings(QSettings &settings)
{
    settings.beginGroup(settingsGroup());
    if (m_devTree)
        m_devTree->loadSettings(settings);
    if (m_ipConfig)
        m_ipConfig->loadSettings(settings);
    // Starts browsing when it is switched on.
    if (m_netBrowser)
        m_netBrowser->loadSettings(settings);
    settings.beginGroup(QStringLiteral("ProcessPlugins"));
    for (ProcessPlugin *p : m_procPlugings)
        p->procLoadSettings(settings);
    // Only now are all switches known, so availability can be settled.
    for (ProcessPlugin *p : m_procPlugings)
        p->procCheckAviable();
    settings.endGroup();
    settings.endGroup();
}

void Environment::saveSettings(QSettings &settings) const
{
    settings.beginGroup(settingsGroup());
    settings.beginGroup(QStringLiteral("ProcessPlugins"));
    for (ProcessPlugin *p : m_procPlugings)
        p->procSaveSettings(settings);
    settings.endGroup();
    if (m_devTree)
        m_devTree->saveSettings(settings);
    if (m_ipConfig)
        m_ipConfig->saveSettings(settings);
    if (m_netBrowser)
        m_netBrowser->saveSettings(settings);
    settings.endGroup();
}

} // namespace KvMeasStudio

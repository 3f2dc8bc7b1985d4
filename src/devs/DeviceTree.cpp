#include "DeviceTree.h"

#include "devs/Device.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTreeWidget>

namespace KvMeasStudio {

DeviceTree::DeviceTree(QTreeWidget *tree, QWidget *mainWindow)
    : ProcessPlugin(typePluginName(), false, mainWindow), m_treeWgt(tree), m_mainWdgt(mainWindow)
{
    m_treeWgt->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_treeWgt, SIGNAL(itemDoubleClicked(QTreeWidgetItem*,int)), this, SLOT(execDefaultAction()));
    connect(m_treeWgt->selectionModel(), SIGNAL(selectionChanged(QItemSelection,QItemSelection)), this,
            SLOT(refreshDeviceActions()));
}

void DeviceTree::procStart()
{
    refreshDeviceActions();
}

void DeviceTree::procStop()
{
    refreshDeviceActions();
}

QList<QSharedPointer<KvMeas::Device> > DeviceTree::selectedList() const
{
    QList<QSharedPointer<KvMeas::Device> > ret;
    for (const QSharedPointer<KvMeas::Device> &dev : m_devlist) {
        if (selected(dev))
            ret.append(dev);
    }
    return ret;
}

bool DeviceTree::selected(QSharedPointer<KvMeas::Device> dev) const
{
    for (auto it = m_devTreeItems.cbegin(); it != m_devTreeItems.cend(); ++it) {
        if (it.value() == dev)
            return it.key()->checkState(column_dev_check) == Qt::Checked;
    }
    return false;
}

void DeviceTree::saveDevicesState(QSettings &set) const
{
    set.beginGroup(QStringLiteral("Devices"));
    for (const QSharedPointer<KvMeas::Device> &dev : m_devlist) {
        set.beginGroup(dev->devKey());
        set.setValue(QStringLiteral("selected"), selected(dev));
        set.endGroup();
        dev->saveConfig(set, dev->devKey());
        dev->saveConfig(set, dev->name());
    }
    set.endGroup();
}

void DeviceTree::refreshDeviceList(bool saveState)
{
    QSettings store;
    if (saveState)
        saveDevicesState(store);

    for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devlist))
        dev->close();
    m_devlist.clear();
    m_devTreeItems.clear();
    m_treeWgt->clear();

    m_treeWgt->expandAll();
    refreshDeviceActions();
}

void DeviceTree::addAction(KvDevPlugin::ActionTypes type, QAction *action)
{
    m_actionTypes.insert(action, type);
    action->setEnabled(false);
    connect(action, SIGNAL(triggered()), this, SLOT(onActionTriggered()));
    m_treeWgt->addAction(action);
}

QSharedPointer<KvMeas::Device> DeviceTree::firstSelectedDevice() const
{
    const QList<QTreeWidgetItem *> items = m_treeWgt->selectedItems();
    if (items.isEmpty())
        return QSharedPointer<KvMeas::Device>();
    return m_devTreeItems.value(items.first());
}

KvDevPlugin *DeviceTree::getPlugin(QSharedPointer<KvMeas::Device> dev) const
{
    if (!dev)
        return nullptr;
    for (KvDevPlugin *plugin : m_devplugins) {
        if (plugin->devnames().contains(dev->name()))
            return plugin;
    }
    return nullptr;
}

void DeviceTree::refreshDeviceActions()
{
    const QSharedPointer<KvMeas::Device> dev = firstSelectedDevice();
    const KvDevPlugin *plugin = getPlugin(dev);
    for (auto it = m_actionTypes.cbegin(); it != m_actionTypes.cend(); ++it)
        it.key()->setEnabled(plugin && plugin->actionEnabled(it.value(), dev));
}

void DeviceTree::onActionTriggered()
{
    QAction *action = qobject_cast<QAction *>(sender());
    if (!action || !m_actionTypes.contains(action))
        return;
    const QSharedPointer<KvMeas::Device> dev = firstSelectedDevice();
    if (const KvDevPlugin *plugin = getPlugin(dev))
        plugin->actionExec(m_actionTypes.value(action), dev, m_mainWdgt);
}

void DeviceTree::execDefaultAction()
{
    const QSharedPointer<KvMeas::Device> dev = firstSelectedDevice();
    if (const KvDevPlugin *plugin = getPlugin(dev))
        plugin->actionExec(plugin->defaultAction(), dev, m_mainWdgt);
}

void DeviceTree::loadSettings(QSettings &set)
{
    QSettings store;
    store.beginGroup(QStringLiteral("Devices"));
    // A configuration file brings the complete device set; the store's own
    // copy is its source otherwise and must survive.
    if (store.fileName() != set.fileName())
        store.remove(QString());
    set.beginGroup(typePluginName());
    set.beginGroup(QStringLiteral("Devices"));
    copySettings(set, store);
    set.endGroup();
    set.endGroup();
    store.endGroup();
}

void DeviceTree::saveSettings(QSettings &set) const
{
    set.beginGroup(typePluginName());
    saveDevicesState(set);
    set.endGroup();
}

void DeviceTree::copySettings(QSettings &from, QSettings &to)
{
    const QStringList keys = from.childKeys();
    for (const QString &key : keys)
        to.setValue(key, from.value(key));
    const QStringList groups = from.childGroups();
    for (const QString &group : groups) {
        from.beginGroup(group);
        to.beginGroup(group);
        copySettings(from, to);
        to.endGroup();
        from.endGroup();
    }
}

} // namespace KvMeasStudio

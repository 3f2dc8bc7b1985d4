/*
 * Shows the devices reported by the plugins' resolvers as a checkable tree, opening each device
 * not yet open, loading its stored configuration and nesting the devices of its child resolver
 * beneath it. m_devlist keeps the devices in tree order, m_devTreeItems maps each item to its
 * device, and m_openFailed marks devices whose configuration must not be saved. Check rules in
 * onItemChanged keep parents, children and items of one module consistent. Actions run through the
 * plugin whose devnames hold the first selected device's name, and loadSettings fills the store
 * that the next refresh reads.
 */
#include "DeviceTree.h"

#include "AppSettings.h"
#include "WaitDialog.h"
#include "devs/Device.h"
#include "devs/plugins/m730/M730DevPlugin.h"
#include "devs/resolver/DevicesResolver.h"
#include "log/Log.h"

#include <QAction>
#include <QBrush>
#include <QCoreApplication>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTreeWidget>

namespace KvMeasStudio {

DeviceTree::DeviceTree(QTreeWidget *tree, QWidget *mainWindow)
    : ProcessPlugin(typePluginName(), false, mainWindow), m_treeWgt(tree), m_mainWdgt(mainWindow)
{
    // The default set holds only this plugin, owned by the tree object.
    m_devplugins.append(new M730DevPlugin(this));
    init();
}

DeviceTree::DeviceTree(QTreeWidget *tree, QWidget *mainWindow, const QList<KvDevPlugin *> &plugins)
    : ProcessPlugin(typePluginName(), false, mainWindow), m_treeWgt(tree), m_devplugins(plugins),
      m_mainWdgt(mainWindow)
{
    // The tree takes ownership of the given plugins by reparenting them.
    for (KvDevPlugin *plugin : plugins)
        plugin->setParent(this);
    init();
}

void DeviceTree::init()
{
    // The actions added by addAction form the context menu; a double click runs the default
    // action, and a selection change re-evaluates which actions are enabled.
    m_treeWgt->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_treeWgt, SIGNAL(itemDoubleClicked(QTreeWidgetItem*,int)), this, SLOT(execDefaultAction()));
    connect(m_treeWgt->selectionModel(), SIGNAL(selectionChanged(QItemSelection,QItemSelection)), this,
            SLOT(onCurrentChanged()));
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
    // Follows m_devlist, so parents come before their children.
    for (const QSharedPointer<KvMeas::Device> &dev : m_devlist) {
        if (selected(dev))
            ret.append(dev);
    }
    return ret;
}

bool DeviceTree::selected(QSharedPointer<KvMeas::Device> dev) const
{
    // A linear search; a device with no item counts as unselected.
    for (auto it = m_devTreeItems.cbegin(); it != m_devTreeItems.cend(); ++it) {
        if (it.value() == dev)
            return it.key()->checkState(column_dev_check) == Qt::Checked;
    }
    return false;
}

// The selected flag goes under devKey; configuration is written under both devKey and name, except
// for devices whose open failed, whose stored configuration is left as it was.
void DeviceTree::saveDevicesState(QSettings &set) const
{
    set.beginGroup(QStringLiteral("Devices"));
    for (const QSharedPointer<KvMeas::Device> &dev : m_devlist) {
        set.beginGroup(dev->devKey());
        set.setValue(QStringLiteral("selected"), selected(dev));
        set.endGroup();
        if (m_openFailed.contains(dev.data()))
            continue;
        dev->saveConfig(set, dev->devKey());
        dev->saveConfig(set, dev->name());
    }
    set.endGroup();
}

void DeviceTree::refreshDeviceList(bool saveState)
{
    KvMeas::AppSettings store;

    WaitDialog wait(m_mainWdgt);
    wait.setModal(true);
    wait.show();
    wait.setText(tr("Refresh list of devices..."));
    // Let the box draw before the blocking enumeration starts.
    for (int i = 0; i < 250; ++i)
        QCoreApplication::processEvents();

    // Saved before the devices are closed and the lists cleared, since nothing is left to save
    // afterwards.
    if (saveState)
        saveDevicesState(store);

    for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devlist))
        dev->close();
    m_devlist.clear();
    m_devTreeItems.clear();
    m_openFailed.clear();
    m_treeWgt->clear();

    // Plugins without a resolver add nothing, and null devices are skipped.
    for (KvDevPlugin *plugin : qAsConst(m_devplugins)) {
        KvMeas::DevicesResolver *resolver = plugin->resolver();
        if (!resolver)
            continue;
        const QList<QSharedPointer<KvMeas::Device> > devs = resolver->getDevList();
        for (const QSharedPointer<KvMeas::Device> &dev : devs) {
            if (dev)
                addDevNode(dev, nullptr);
        }
    }

    m_treeWgt->expandAll();
    // UniqueConnection keeps repeated refreshes from connecting the slot more than once.
    connect(m_treeWgt, SIGNAL(itemChanged(QTreeWidgetItem*,int)), this, SLOT(onItemChanged(QTreeWidgetItem*,int)),
            Qt::UniqueConnection);
    refreshDeviceActions();
}

bool DeviceTree::sameModule(const KvMeas::Device *a, const KvMeas::Device *b)
{
    return a->serial() == b->serial() && a->name() == b->name();
}

void DeviceTree::addDevNode(QSharedPointer<KvMeas::Device> dev, QTreeWidgetItem *parentItem)
{
    KvMeas::Error err;
    QTreeWidgetItem *item = new QTreeWidgetItem();
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);

    KvMeas::AppSettings store;
    store.beginGroup(QStringLiteral("Devices"));
    // Only a device not yet open is opened and configured, from its devKey group if stored, else
    // from its name group; a failed open is remembered so saveDevicesState skips its
    // configuration.
    if (!dev->isOpened()) {
        err = dev->open();
        if (err.isSuccess()) {
            const QStringList groups = store.childGroups();
            if (groups.contains(dev->devKey()))
                dev->loadConfig(store, dev->devKey());
            else if (groups.contains(dev->name()))
                dev->loadConfig(store, dev->name());
        } else {
            m_openFailed.insert(dev.data());
        }
    }

    // A device never stored starts selected.
    bool sel = store.value(dev->devKey() + QStringLiteral("/selected"), true).toBool();
    if (sel) {
        // One tick per physical module: the first item added keeps it.
        for (auto it = m_devTreeItems.cbegin(); it != m_devTreeItems.cend(); ++it) {
            if (it.key()->checkState(column_dev_check) == Qt::Checked && sameModule(it.value().data(), dev.data())) {
                sel = false;
                break;
            }
        }
    }
    // A device that is not open always starts unchecked.
    item->setCheckState(column_dev_check, sel && dev->isOpened() ? Qt::Checked : Qt::Unchecked);
    item->setText(column_dev_check, dev->devStrFull());

    switch (dev->iface()) {
    case KvMeas::Device::InterfaceEthernet:
        item->setIcon(column_dev_check, QIcon(QStringLiteral(":/icons/ipaddr.png")));
        break;
    case KvMeas::Device::InterfaceUSB:
        item->setIcon(column_dev_check, QIcon(QStringLiteral(":/icons/usb.png")));
        break;
    case KvMeas::Device::InterfacePCI:
        item->setIcon(column_dev_check, QIcon(QStringLiteral(":/icons/pci.png")));
        break;
    default:
        break;
    }

    // Registered before its children are added, so their one-tick-per-module check sees this item.
    m_devTreeItems.insert(item, dev);
    m_devlist.append(dev);
    // The colour reflects the open made here; for a device that was already open, err is never
    // assigned.
    item->setForeground(column_dev_check, QBrush(err.isSuccess() ? Qt::darkGreen : Qt::red));

    if (parentItem)
        parentItem->addChild(item);
    else
        m_treeWgt->addTopLevelItem(item);

    if (KvMeas::DevicesResolver *children = dev->childResolver()) {
        const QList<QSharedPointer<KvMeas::Device> > devs = children->getDevList();
        for (const QSharedPointer<KvMeas::Device> &child : devs) {
            if (child)
                addDevNode(child, item);
        }
    }
}

void DeviceTree::onItemChanged(QTreeWidgetItem *item, int col)
{
    if (col != column_dev_check)
        return;
    const Qt::CheckState state = item->checkState(column_dev_check);

    // Each change below raises itemChanged again, so the rules run on up
    // the parents and down the children until nothing changes.
    if (QTreeWidgetItem *parent = item->parent()) {
        // A child turned Checked while a sibling is Unchecked makes the parent PartiallyChecked;
        // the loop stops at the first mismatch.
        Qt::CheckState parentState = state;
        for (int i = 0; i < parent->childCount() && parentState != Qt::PartiallyChecked; ++i) {
            if (parent->child(i)->checkState(column_dev_check) != parentState)
                parentState = Qt::PartiallyChecked;
        }
        parent->setCheckState(column_dev_check, parentState);
    }

    // A Checked or Unchecked state is pushed down to every child; a partial state comes only from
    // below.
    if (state != Qt::PartiallyChecked) {
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(column_dev_check, state);
    }

    // Checking one item unchecks every other checked item of the same module, as addDevNode does
    // when items are added.
    if (state == Qt::Checked) {
        const QSharedPointer<KvMeas::Device> dev = m_devTreeItems.value(item);
        if (!dev)
            return;
        const QList<QTreeWidgetItem *> items = m_devTreeItems.keys();
        for (QTreeWidgetItem *other : items) {
            if (other != item && other->checkState(column_dev_check) == Qt::Checked &&
                sameModule(m_devTreeItems.value(other).data(), dev.data()))
                other->setCheckState(column_dev_check, Qt::Unchecked);
        }
    }
}

void DeviceTree::addAction(KvDevPlugin::ActionTypes type, QAction *action)
{
    m_actionTypes.insert(action, type);
    // Disabled until refreshDeviceActions finds a plugin that enables it for the selected device.
    action->setEnabled(false);
    connect(action, SIGNAL(triggered()), this, SLOT(onActionTriggered()));
    m_treeWgt->addAction(action);
}

QSharedPointer<KvMeas::Device> DeviceTree::firstSelectedDevice() const
{
    const QList<QTreeWidgetItem *> items = m_treeWgt->selectedItems();
    if (items.isEmpty())
        return QSharedPointer<KvMeas::Device>();
    // Only the first selected item counts; an item without a device gives a null pointer.
    return m_devTreeItems.value(items.first());
}

KvDevPlugin *DeviceTree::getPlugin(QSharedPointer<KvMeas::Device> dev) const
{
    if (!dev)
        return nullptr;
    // The first plugin listing the device's name handles it.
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
    // With no selection or no matching plugin, every action is disabled.
    for (auto it = m_actionTypes.cbegin(); it != m_actionTypes.cend(); ++it)
        it.key()->setEnabled(plugin && plugin->actionEnabled(it.value(), dev));
}

void DeviceTree::onCurrentChanged()
{
    refreshDeviceActions();
}

void DeviceTree::onActionTriggered()
{
    QAction *action = qobject_cast<QAction *>(sender());
    // Ignores senders that are not actions registered by addAction.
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
    set.beginGroup(typePluginName());
    set.beginGroup(QStringLiteral("Devices"));
    // Only a source that really holds device groups replaces the store's;
    // a file without them must not wipe the user's configurations.
    const bool hasDevices = !set.childGroups().isEmpty() || !set.childKeys().isEmpty();
    // A source whose Devices group holds no keys and no groups leaves the store as it is.
    if (hasDevices) {
        KvMeas::AppSettings store;
        store.beginGroup(QStringLiteral("Devices"));
        // A configuration file brings the complete device set; the store's
        // own copy is its source otherwise and must survive.
        if (store.fileName() != set.fileName())
            store.remove(QString());
        if (!copySettings(set, store, 0)) {
            KvMeas::Log::instance()->warning(
                tr("Device settings in groups without a name or nested deeper than %1 levels were not loaded")
                    .arg(maxCopyDepth));
        }
        store.endGroup();
    }
    set.endGroup();
    set.endGroup();
}

void DeviceTree::saveSettings(QSettings &set) const
{
    set.beginGroup(typePluginName());
    saveDevicesState(set);
    set.endGroup();
}

// Copies keys and subgroups from the current group of from into the current group of to; returns
// false when an empty key, an empty group or a group beyond maxCopyDepth was skipped, the rest
// still being copied.
bool DeviceTree::copySettings(QSettings &from, QSettings &to, int depth)
{
    bool complete = true;
    const QStringList keys = from.childKeys();
    for (const QString &key : keys) {
        if (key.isEmpty())
            complete = false;
        else
            to.setValue(key, from.value(key));
    }
    const QStringList groups = from.childGroups();
    for (const QString &group : groups) {
        // An empty name (a key such as "x//") would enter the same group
        // again, for ever; the depth bounds the recursion.
        if (group.isEmpty() || depth >= maxCopyDepth) {
            complete = false;
            continue;
        }
        from.beginGroup(group);
        to.beginGroup(group);
        // The recursive call comes first, so an earlier failure does not skip copying this group.
        complete = copySettings(from, to, depth + 1) && complete;
        to.endGroup();
        from.endGroup();
    }
    return complete;
}

} // namespace KvMeasStudio

/*
 * Drives DeviceTree through a fake family plug-in that claims the type names N730 and R36 and
 * lists whatever devices a test puts in its resolver. The tests refresh the list and then check
 * items, check states, colours and icons, the selected list, the Devices groups saved to the
 * settings store, and which actions and plug-in calls follow the current item. The tree is a
 * QTreeWidget subclass that can count its itemChanged receivers. itemOf() maps a device to its
 * item on the assumption that the device list and the tree's pre-order walk have the same order.
 * restart() rebuilds the window and tree over the same store to check what persists.
 */
#include <QtTest>
#include <QAction>
#include <QSettings>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "Environment.h"
#include "FakeDevPlugin.h"
#include "FakeDevice.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"

using namespace KvMeasStudio;
using KvMeasTest::FakeDevice;
using KvMeasTest::FakeDeviceConfig;
using KvMeasTest::FakeDeviceTypeInfo;

// Q_INIT_RESOURCE is kept outside any namespace, in a plain function. It registers the icons
// resource so that the ":/icons/..." paths compared below resolve.
static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

// A device with devices of its own below it.
class FakeParentDevice : public FakeDevice {
public:
    using FakeDevice::FakeDevice;
    // The devices listed here are returned as this device's child resolver, so parentAndChildTicks
    // can give a parent two child items.
    KvTest::FakeResolver children;
    KvMeas::DevicesResolver *childResolver() override { return &children; }
};

class CountingTree : public QTreeWidget {
public:
    // receivers() is protected in QObject, so this subclass exposes it. The count shows whether
    // repeated refreshes stack up itemChanged connections.
    int itemChangedReceivers() const { return receivers(SIGNAL(itemChanged(QTreeWidgetItem*,int))); }
};

QImage iconImage(const QIcon &icon)
{
    // Icons are compared as 16x16 rendered images, so an item's icon matches a resource icon when
    // both draw the same pixels.
    return icon.pixmap(16, 16).toImage();
}

} // namespace

class TestDeviceTree : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    QWidget *m_main = nullptr;
    CountingTree *m_tree = nullptr;
    KvTest::FakeDevPlugin *m_plugin = nullptr;
    DeviceTree *m_devTree = nullptr;

    // The tree gets m_main as parent before the DeviceTree is built over it, so deleting m_main
    // removes both. The plug-in is handed to DeviceTree in its plug-in list.
    void makeTree()
    {
        m_tree = new CountingTree;
        m_tree->setParent(m_main);
        m_plugin = new KvTest::FakeDevPlugin({"N730", "R36"});
        m_devTree = new DeviceTree(m_tree, m_main, {m_plugin});
    }

    // A fresh window with a fresh tree over the same store, as after a restart.
    void restart(const QList<QSharedPointer<KvMeas::Device> > &devs)
    {
        // Deleting the window removes the tree and DeviceTree, but the sandbox and its store stay.
        // The new tree therefore starts from whatever the old one saved.
        delete m_main;
        m_main = new QWidget;
        makeTree();
        m_plugin->fakeResolver.devs = devs;
        // The refresh with true saves as it rebuilds, so the restarted tree both reads and writes
        // the shared store.
        m_devTree->refreshDeviceList(true);
    }

    // Items follow the device list in tree order, children right after
    // their parent.
    QTreeWidgetItem *itemOf(const QSharedPointer<KvMeas::Device> &dev) const
    {
        // indexOf returns -1 for a device that is not listed. No item then matches and itemOf
        // returns nullptr.
        const int index = m_devTree->devlist().indexOf(dev);
        QTreeWidgetItemIterator it(m_tree);
        // QTreeWidgetItemIterator walks in pre-order, so item i is device i only while children
        // follow their parent in the device list too.
        for (int i = 0; *it; ++it, ++i) {
            if (i == index)
                return *it;
        }
        return nullptr;
    }

    // A stored configuration group of the fake devices; the label stands for its content.
    static void storeValue(const QString &group, int value)
    {
        QSettings store;
        // configDevTypeName marks the group as holding a FakeDeviceConfig. The numeric Label value
        // is what each device is later seen to carry.
        store.setValue("Devices/" + group + "/configDevTypeName", FakeDeviceConfig::typeName());
        store.setValue("Devices/" + group + "/Label", value);
    }

    static int storedValue(const QString &group)
    {
        QSettings store;
        // -1 stands for a group or key that is not stored.
        return store.value("Devices/" + group + "/Label", -1).toInt();
    }

private slots:
    void initTestCase()
    {
        AppIdentity::apply();
        initIcons();
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_main = new QWidget;
        makeTree();
    }

    void cleanup()
    {
        delete m_main;
        Environment::destroyInstance();
        delete m_sandbox;
    }

    void refreshListsOpensAndColoursTheDevices()
    {
        auto usb = FakeDevice::create("N730", "11", KvMeas::Device::InterfaceUSB);
        auto eth = FakeDevice::create("R36", "22", KvMeas::Device::InterfaceEthernet);
        // P730 is not one of the plug-in's type names, yet the row table expects it listed,
        // opened, green and ticked like the claimed ones.
        auto pci = FakeDevice::create("P730", "33", KvMeas::Device::InterfacePCI);
        auto krt = FakeDevice::create("N730", "44", KvMeas::Device::InterfaceKRT);
        // The KRT device fails every protOpen with an error, so it is listed but not opened.
        krt->failAlways("protOpen", KvMeas::Error(-5, "gone", KvMeas::Error::ERRTYPE_DEVNATIVE_M730));
        m_plugin->fakeResolver.devs = {usb, eth, pci, krt};

        m_devTree->refreshDeviceList(true);

        // The fake resolver notes the label of each visible modal wait box at getDevList time.
        // Exactly one entry means one refresh with true shows one wait box with that text.
        QCOMPARE(m_plugin->fakeResolver.waitTexts, QStringList{"Refresh list of devices..."});
        QCOMPARE(m_devTree->devlist(), (QList<QSharedPointer<KvMeas::Device> >{usb, eth, pci, krt}));
        // The failed KRT device stays in devlist but drops out of selectedList, which holds only
        // the three that opened.
        QCOMPARE(m_devTree->selectedList(), (QList<QSharedPointer<KvMeas::Device> >{usb, eth, pci}));
        QCOMPARE(m_tree->topLevelItemCount(), 4);
        // Expected per row: an icon by interface (USB, Ethernet, PCI), dark green and ticked for
        // an opened device, red, unticked and without an icon for the one that failed to open.
        const struct {
            QSharedPointer<FakeDevice> dev;
            QString icon;
            Qt::GlobalColor colour;
            Qt::CheckState state;
        } rows[] = {
            {usb, ":/icons/usb.png", Qt::darkGreen, Qt::Checked},
            {eth, ":/icons/ipaddr.png", Qt::darkGreen, Qt::Checked},
            {pci, ":/icons/pci.png", Qt::darkGreen, Qt::Checked},
            {krt, QString(), Qt::red, Qt::Unchecked},
        };
        for (int i = 0; i < 4; ++i) {
            QTreeWidgetItem *item = m_tree->topLevelItem(i);
            QCOMPARE(item->text(0), rows[i].dev->devStrFull());
            QCOMPARE(item->checkState(0), rows[i].state);
            QCOMPARE(item->foreground(0), QBrush(rows[i].colour));
            QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
            if (rows[i].icon.isEmpty())
                QVERIFY(item->icon(0).isNull());
            else
                QCOMPARE(iconImage(item->icon(0)), iconImage(QIcon(rows[i].icon)));
            // One refresh opens each device exactly once, including the one whose open fails.
            QCOMPARE(rows[i].dev->calls().count("protOpen"), 1);
        }

        // The next refresh closes everything and opens it again.
        m_devTree->refreshDeviceList(true);
        // After a second refresh the USB device shows one protClose and two protOpen calls and
        // ends opened, so a refresh closes before it reopens.
        QCOMPARE(usb->calls().count("protClose"), 1);
        QCOMPARE(usb->calls().count("protOpen"), 2);
        QVERIFY(usb->isOpened());
    }

    void oneTickPerPhysicalModule()
    {
        auto usb = FakeDevice::create("N730", "7", KvMeas::Device::InterfaceUSB);
        // USB and Ethernet entries with the same model and serial stand for one module; the R36
        // with the same serial is a different module.
        auto eth = FakeDevice::create("N730", "7", KvMeas::Device::InterfaceEthernet);
        auto other = FakeDevice::create("R36", "7", KvMeas::Device::InterfaceEthernet);
        m_plugin->fakeResolver.devs = {usb, eth, other};
        m_devTree->refreshDeviceList(true);
        // Only the first entry of the shared module is ticked by default, so the Ethernet entry is
        // left out while the R36 is in.
        QCOMPARE(m_devTree->selectedList(), (QList<QSharedPointer<KvMeas::Device> >{usb, other}));

        // Ticking one entry of the module unticks its other entry. The selected list swaps usb for
        // eth and back, and other stays selected throughout.
        itemOf(eth)->setCheckState(0, Qt::Checked);
        QCOMPARE(m_devTree->selectedList(), (QList<QSharedPointer<KvMeas::Device> >{eth, other}));
        itemOf(usb)->setCheckState(0, Qt::Checked);
        QCOMPARE(m_devTree->selectedList(), (QList<QSharedPointer<KvMeas::Device> >{usb, other}));

        // However often the list was rebuilt, one handler runs per change.
        m_devTree->refreshDeviceList(true);
        m_devTree->refreshDeviceList(false);
        // After three refreshes in all, exactly one itemChanged receiver is connected, and the
        // ticks chosen by hand survive the refreshes without saving.
        QCOMPARE(m_tree->itemChangedReceivers(), 1);
        QCOMPARE(m_devTree->selectedList(), (QList<QSharedPointer<KvMeas::Device> >{usb, other}));
    }

    void parentAndChildTicks()
    {
        // The parent is built directly with the N730 type info because it needs the
        // FakeParentDevice subclass; its two R36 children come from its own resolver.
        auto parent = QSharedPointer<FakeParentDevice>::create(FakeDeviceTypeInfo::named("N730"), "1");
        auto a = FakeDevice::create("R36", "2");
        auto b = FakeDevice::create("R36", "3");
        parent->children.devs = {a, b};
        m_plugin->fakeResolver.devs = {parent};
        m_devTree->refreshDeviceList(true);
        // Children come right after their parent in devlist, and the parent item is shown
        // expanded.
        QCOMPARE(m_devTree->devlist(), (QList<QSharedPointer<KvMeas::Device> >{parent, a, b}));
        QCOMPARE(itemOf(a)->parent(), itemOf(parent));
        QVERIFY(itemOf(parent)->isExpanded());

        // Unticking the parent unticks both children, and the selected list becomes empty, parent
        // included.
        itemOf(parent)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(itemOf(a)->checkState(0), Qt::Unchecked);
        QCOMPARE(itemOf(b)->checkState(0), Qt::Unchecked);
        QVERIFY(m_devTree->selectedList().isEmpty());

        itemOf(a)->setCheckState(0, Qt::Checked);
        // With one of two children ticked, the parent is PartiallyChecked and counts as not
        // selected: the list holds a alone.
        QCOMPARE(itemOf(parent)->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(m_devTree->selectedList(), (QList<QSharedPointer<KvMeas::Device> >{a}));

        itemOf(b)->setCheckState(0, Qt::Checked);
        QCOMPARE(itemOf(parent)->checkState(0), Qt::Checked);
        // With both children ticked the parent is Checked again, so the parent and its two
        // children make 3.
        QCOMPARE(m_devTree->selectedList().size(), 3);
    }

    void ticksPersistAcrossRefreshAndRestart()
    {
        auto usb = FakeDevice::create("N730", "11");
        auto eth = FakeDevice::create("R36", "22", KvMeas::Device::InterfaceEthernet);
        m_plugin->fakeResolver.devs = {usb, eth};
        m_devTree->refreshDeviceList(true);
        itemOf(usb)->setCheckState(0, Qt::Unchecked);

        // The save writes a selected flag under each device's key: false for the unticked USB
        // device, true for the Ethernet one.
        m_devTree->refreshDeviceList(true);
        QCOMPARE(QSettings().value("Devices/" + usb->devKey() + "/selected"), QVariant(false));
        QCOMPARE(QSettings().value("Devices/" + eth->devKey() + "/selected"), QVariant(true));
        QCOMPARE(m_devTree->selectedList(), (QList<QSharedPointer<KvMeas::Device> >{eth}));

        // New device objects with the same model, serial and interface get the same keys, so the
        // restarted tree takes their ticks from the store.
        restart({FakeDevice::create("N730", "11"), FakeDevice::create("R36", "22", KvMeas::Device::InterfaceEthernet)});
        QCOMPARE(m_tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(m_tree->topLevelItem(1)->checkState(0), Qt::Checked);
    }

    void storedConfigurationsReachTheDevices()
    {
        // The store holds two model-only groups, N730 with 7 and R36 with 9, and a full-key group
        // "R36, 22, USB" with 5.
        storeValue("N730", 7);
        storeValue("R36, 22, USB", 5);
        storeValue("R36", 9);
        // fresh has no group of its own, so it is expected to take its model's group: it is
        // configured once and later saves 7.
        auto fresh = FakeDevice::create("N730", "11");
        // known's devKey has to equal "R36, 22, USB" for it to carry 5 rather than its model's 9,
        // as the check below shows.
        auto known = FakeDevice::create("R36", "22");
        m_plugin->fakeResolver.devs = {fresh, known};
        m_devTree->refreshDeviceList(true);
        QCOMPARE(fresh->calls().count("protConfigure"), 1);

        // What each device got shows in what the next save writes back.
        m_devTree->refreshDeviceList(true);
        QCOMPARE(storedValue(fresh->devKey()), 7);
        QCOMPARE(storedValue(known->devKey()), 5);
        // The model's group holds the last device of that model.
        QCOMPARE(storedValue("R36"), 5);
    }

    void openFailureLeavesTheStoredConfigurationAlone()
    {
        auto bad = FakeDevice::create("N730", "11");
        // Every protOpen fails, so the device is never configured, and the stored values 42 and 43
        // must survive saves.
        bad->failAlways("protOpen", KvMeas::Error(-4, "refused", KvMeas::Error::ERRTYPE_DEVNATIVE_M730));
        storeValue(bad->devKey(), 42);
        storeValue("N730", 43);
        m_plugin->fakeResolver.devs = {bad};
        m_devTree->refreshDeviceList(true);
        QCOMPARE(bad->calls().count("protConfigure"), 0);
        QCOMPARE(m_tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(m_tree->topLevelItem(0)->foreground(0), QBrush(Qt::red));
        QVERIFY(m_devTree->selectedList().isEmpty());

        // The save after a failed open leaves both the device's group (42) and its model's group
        // (43) as they were, and writes selected=false.
        m_devTree->refreshDeviceList(true);
        QSettings store;
        QCOMPARE(storedValue(bad->devKey()), 42);
        QCOMPARE(storedValue("N730"), 43);
        QCOMPARE(store.value("Devices/" + bad->devKey() + "/selected"), QVariant(false));

        // Once it opens again it gets its own configuration back.
        bad->clearFailures();
        m_devTree->refreshDeviceList(true);
        QCOMPARE(m_tree->topLevelItem(0)->foreground(0), QBrush(Qt::darkGreen));
        m_devTree->refreshDeviceList(true);
        QCOMPARE(storedValue(bad->devKey()), 42);
    }

    void removedDeviceDisappearsAtTheNextRefresh()
    {
        auto a = FakeDevice::create("N730", "1");
        auto b = FakeDevice::create("R36", "2");
        m_plugin->fakeResolver.devs = {a, b};
        m_devTree->refreshDeviceList(true);
        // b is the current item when it disappears, so the rebuild has to cope with removing the
        // current item.
        m_tree->setCurrentItem(itemOf(b));

        m_plugin->fakeResolver.devs = {a};
        m_devTree->refreshDeviceList(true);
        QCOMPARE(m_devTree->devlist(), (QList<QSharedPointer<KvMeas::Device> >{a}));
        QCOMPARE(m_tree->topLevelItemCount(), 1);
        QVERIFY(!m_devTree->selected(b));
        // The removed device is closed once, is no longer selected and has no item left.
        QCOMPARE(b->calls().count("protClose"), 1);
    }

    void refreshWithoutSavingWritesNothing()
    {
        m_plugin->fakeResolver.devs = {FakeDevice::create("N730", "1")};
        m_devTree->refreshDeviceList(false);
        m_devTree->refreshDeviceList(false);
        // Two refreshes without saving leave the sandboxed store with no keys at all.
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    void actionsFollowTheHighlightedDevice()
    {
        QAction config("Configure", m_main), iface("Iface", m_main), firmware("Firmware", m_main),
            asyncIo("Async", m_main);
        m_devTree->addAction(KvDevPlugin::ActionTypeDevConfig, &config);
        m_devTree->addAction(KvDevPlugin::ActionTypeDevIfaceConfig, &iface);
        m_devTree->addAction(KvDevPlugin::ActionTypeDevUpdateFirmware, &firmware);
        m_devTree->addAction(KvDevPlugin::ActionTypeAsyncIO, &asyncIo);
        // The plug-in reports only the interface-configuration action as disabled; each other
        // action follows the current device.
        m_plugin->disabled = {KvDevPlugin::ActionTypeDevIfaceConfig};
        auto mine = FakeDevice::create("N730", "1");
        // X1 is not among the plug-in's type names, so no plug-in handles this device.
        auto foreign = FakeDevice::create("X1", "2");
        m_plugin->fakeResolver.devs = {mine, foreign};
        m_devTree->refreshDeviceList(true);
        const QList<QAction *> all{&config, &iface, &firmware, &asyncIo};
        // Right after a refresh no item is current, so every action is off.
        for (QAction *a : all)
            QVERIFY(!a->isEnabled());

        m_tree->setCurrentItem(itemOf(mine));
        // With a claimed device current, each action is enabled unless the plug-in disables it, so
        // here only iface is off.
        QVERIFY(config.isEnabled() && !iface.isEnabled() && firmware.isEnabled() && asyncIo.isEnabled());

        // Re-evaluated on Start and Stop.
        m_plugin->disabled = {KvDevPlugin::ActionTypeDevUpdateFirmware};
        // procStart evaluates the actions again, so the plug-in's new disabled list (firmware)
        // takes effect and iface comes back.
        m_devTree->procStart();
        QVERIFY(iface.isEnabled() && !firmware.isEnabled());
        m_plugin->disabled.clear();
        m_devTree->procStop();
        QVERIFY(firmware.isEnabled());

        // Triggering an action calls the plug-in's actionExec with that action's type, the current
        // device and the window as parent.
        firmware.trigger();
        QCOMPARE(m_plugin->execs.size(), 1);
        QCOMPARE(m_plugin->execs[0].type, KvDevPlugin::ActionTypeDevUpdateFirmware);
        QCOMPARE(m_plugin->execs[0].dev, QSharedPointer<KvMeas::Device>(mine));
        QCOMPARE(m_plugin->execs[0].parent, m_main);

        // A double-click runs the plug-in's defaultAction, which the fake plug-in sets to AsyncIO.
        emit m_tree->itemDoubleClicked(itemOf(mine), 0);
        QCOMPARE(m_plugin->execs.size(), 2);
        QCOMPARE(m_plugin->execs[1].type, KvDevPlugin::ActionTypeAsyncIO);

        // A device no plug-in claims: listed, but nothing runs on it.
        m_tree->setCurrentItem(itemOf(foreign));
        for (QAction *a : all)
            QVERIFY(!a->isEnabled());
        // A double-click on the unclaimed device reaches no plug-in, so the call count stays at 2.
        emit m_tree->itemDoubleClicked(itemOf(foreign), 0);
        QCOMPARE(m_plugin->execs.size(), 2);

        // Clearing the selection also turns every action off.
        m_tree->clearSelection();
        for (QAction *a : all)
            QVERIFY(!a->isEnabled());
    }

    void configurationFileWithoutDeviceGroupsWipesNothing_data()
    {
        QTest::addColumn<QString>("content");
        // None of the three contents has a DeviceTree/Devices group: one has another key in the
        // section, one a DeviceTree key outside Devices, and one is an empty file.
        QTest::newRow("no tree group") << "[KvMeasEnviroment]\nfoo=1\n";
        QTest::newRow("tree group without devices") << "[KvMeasEnviroment]\nDeviceTree\\other=1\n";
        QTest::newRow("empty file") << "";
    }

    void configurationFileWithoutDeviceGroupsWipesNothing()
    {
        QFETCH(QString, content);
        // A stored device group that loading any of these files must leave in place.
        QSettings().setValue("Devices/N730, 1, USB/selected", false);
        const QString fileName = m_sandbox->filePath("plain.kvmeascfg");
        // The file is written byte for byte, so the empty row really is an empty file.
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
        file.close();

        QSettings src(fileName, QSettings::IniFormat);
        src.beginGroup("KvMeasEnviroment");
        m_devTree->loadSettings(src);
        // Loading restores the caller's group and keeps the stored "selected" value of false.
        QCOMPARE(src.group(), QString("KvMeasEnviroment"));
        QCOMPARE(QSettings().value("Devices/N730, 1, USB/selected"), QVariant(false));
    }
};

QTEST_MAIN(TestDeviceTree)
#include "tst_DeviceTree.moc"

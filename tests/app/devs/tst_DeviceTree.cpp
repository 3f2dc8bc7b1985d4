/*
 * Checks a DeviceTree built over a bare QTreeWidget with no device plug-ins. The tests cover its
 * name, parent and empty lists, show that added actions stay disabled while nothing is listed, and
 * cover how loadSettings copies a configuration's device groups into the application's settings
 * store. init() gives each test a fresh settings sandbox, window and tree. cleanup() tears them
 * down in reverse: first the window, which is the parent of both the tree and the DeviceTree, then
 * the Environment singleton, then the sandbox.
 */
#include <QtTest>
#include <QAction>
#include <QSettings>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "Environment.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"

using namespace KvMeasStudio;

class TestDeviceTree : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    QWidget *m_main = nullptr;
    QTreeWidget *m_tree = nullptr;
    DeviceTree *m_devTree = nullptr;

private slots:
    void initTestCase() { AppIdentity::apply(); }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_main = new QWidget;
        m_tree = new QTreeWidget(m_main);
        m_devTree = new DeviceTree(m_tree, m_main);
    }

    void cleanup()
    {
        delete m_main;
        // The window is deleted first, so the tree and DeviceTree are gone before the Environment
        // instance is destroyed; the sandbox goes last.
        Environment::destroyInstance();
        delete m_sandbox;
    }

    void identity()
    {
        QCOMPARE(m_devTree->objectName(), QString("DeviceTree"));
        QVERIFY(!m_devTree->procOptional());
        QCOMPARE(m_devTree->parent(), m_main);
        // With ActionsContextMenu, the tree's context menu is its action list, which is why the
        // next test compares m_tree->actions() with the added actions.
        QCOMPARE(m_tree->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(m_devTree->devlist().isEmpty());
        QVERIFY(m_devTree->selectedList().isEmpty());
    }

    void actionsStayDisabledWithoutADevice()
    {
        QAction config("Configure", m_main);
        QAction asyncIo("Async", m_main);
        // The expected tree action list {&config, &asyncIo} shows that addAction appends each
        // action to the tree in call order.
        m_devTree->addAction(KvDevPlugin::ActionTypeDevConfig, &config);
        m_devTree->addAction(KvDevPlugin::ActionTypeAsyncIO, &asyncIo);
        QVERIFY(!config.isEnabled());
        QCOMPARE(m_tree->actions(), (QList<QAction *>{&config, &asyncIo}));

        // The action is re-enabled by hand, so only a fresh evaluation by procStart or
        // refreshDeviceList can turn it off again; with no device listed, both do.
        config.setEnabled(true);
        m_devTree->procStart();
        QVERIFY(!config.isEnabled());
        config.setEnabled(true);
        m_devTree->refreshDeviceList(false);
        QVERIFY(!config.isEnabled());
        QVERIFY(!asyncIo.isEnabled());
    }

    void treeCopyOfTheDeviceGroups_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("configuration file replaces the store's groups") << true;
        QTest::newRow("the store's own copy adds to them") << false;
    }

    void treeCopyOfTheDeviceGroups()
    {
        QFETCH(bool, fromFile);
        QSettings store;
        // This group sits in the default store before loading. The file row expects it gone
        // afterwards and the store row expects it kept, as checked at the end.
        store.setValue("Devices/N730, 1, USB/selected", false);
        // In the store row the source is the default store's own file, so the values written below
        // land in the same store that is read back afterwards.
        const QString fileName = fromFile ? m_sandbox->filePath("a.kvmeascfg") : store.fileName();
        {
            // The inner scope ends this writer before the source is reopened, so the reopened
            // QSettings reads values the writer has already synced.
            QSettings src(fileName, fromFile ? QSettings::IniFormat : QSettings::NativeFormat);
            src.setValue("KvMeasEnviroment/DeviceTree/Devices/R36, 2, Ethernet/selected", true);
            src.setValue("KvMeasEnviroment/DeviceTree/Devices/R36, 2, Ethernet/Adc/Ch3/range", 4);
            // A group keyed by model alone, next to the "model, serial, interface" key above; both
            // are expected to be copied.
            src.setValue("KvMeasEnviroment/DeviceTree/Devices/R36/Adc/freq", 1000.5);
        }

        QSettings src(fileName, fromFile ? QSettings::IniFormat : QSettings::NativeFormat);
        // loadSettings receives the source already inside KvMeasEnviroment, and the check after it
        // shows that it returns with the group as it found it.
        src.beginGroup("KvMeasEnviroment");
        m_devTree->loadSettings(src);
        QCOMPARE(src.group(), QString("KvMeasEnviroment"));

        QSettings after;
        // The values are copied with the prefix stripped:
        // "KvMeasEnviroment/DeviceTree/Devices/R36, 2, Ethernet/selected" is read back as
        // "Devices/R36, 2, Ethernet/selected".
        QCOMPARE(after.value("Devices/R36, 2, Ethernet/selected"), QVariant(true));
        QCOMPARE(after.value("Devices/R36, 2, Ethernet/Adc/Ch3/range").toInt(), 4);
        QCOMPARE(after.value("Devices/R36/Adc/freq").toDouble(), 1000.5);
        QCOMPARE(after.contains("Devices/N730, 1, USB/selected"), !fromFile);
    }
};

QTEST_MAIN(TestDeviceTree)
#include "tst_DeviceTree.moc"

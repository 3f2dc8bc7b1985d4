/*
 * Tests the network browser model that Environment owns, driving it through settings written to a
 * sandboxed INI file and through the simulated bench's module announcements. init builds a fresh
 * Environment around a throwaway DeviceTree for each test. cleanup destroys it and checks that
 * browse starts and stops balance and that no device is left with the resolver. The helpers read
 * cells and check states through the model's item interface, and round-trip the model's
 * "NetworkBrowserModel" settings group. deliver calls the model's onStateChanged slot directly
 * with a record of a model that no resolver serves.
 */
#include <QtTest>
#include <QSettings>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "Environment.h"
#include "LogSpy.h"
#include "NetworkBench.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserModel.h"
#include "devs/resolver/DeviceNetworkBrowser.h"
#include "devs/resolver/DeviceSvcRecord.h"

using namespace KvMeasStudio;

namespace {
// Every row and saved-name check compares against this name.
const QString benchInstance = QStringLiteral("N730 bench module");

// A record of a model that no resolver serves.
class ForeignRecord : public KvMeas::DeviceSvcRecord {
public:
    QString instanceName() const override { return "Foreign module"; }
    QString deviceName() const override { return "X99"; }
    QString deviceSerial() const override { return "99"; }
    QHostAddress hostAddress() const override { return QHostAddress("10.0.0.9"); }
    // Records are equal when their instance names match, so each ForeignRecord that deliver builds
    // matches the row an earlier one added.
    bool isEqual(const DeviceSvcRecord *rec) const override { return rec->instanceName() == instanceName(); }
};

// On failure, QVERIFY returns only from this helper, and the calling test carries on.
void deliver(KvMeas::DeviceNetworkBrowser::Event event)
{
    // Each call makes a fresh record, so the removal checks in foreignRecordsOnlyChangeTheRows
    // pass only because the model matches records by content rather than by pointer.
    const QSharedPointer<KvMeas::DeviceSvcRecord> rec(new ForeignRecord);
    QVERIFY(QMetaObject::invokeMethod(Environment::instance()->netBrowser(), "onStateChanged",
                                      Q_ARG(QSharedPointer<KvMeas::DeviceSvcRecord>, rec),
                                      Q_ARG(KvMeas::DeviceNetworkBrowser::Event, event)));
}
} // namespace

// The network browser model over the family's browser on the simulated
// bench, whose N730 is announced as "N730 bench module".
class TestNetworkBrowserModel : public QObject {
    Q_OBJECT
private:
    // Supplies the in.ini and out.ini paths; it is replaced for each test.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    // Parent of the DeviceTree's QTreeWidget, so deleting it in cleanup frees that widget.
    QWidget *m_main = nullptr;

    // Owned by Environment; valid only between init and Environment::destroyInstance in cleanup.
    static NetworkBrowserModel *model() { return Environment::instance()->netBrowser(); }


    static QString cell(int row, int col) { return model()->data(model()->index(row, col)).toString(); }

    // The check box lives in the instance column, so the state is read there.
    static Qt::CheckState ticked(int row)
    {
        return Qt::CheckState(
            model()->data(model()->index(row, NetworkBrowserModel::COLUMN_INSTANCE), Qt::CheckStateRole).toInt());
    }

    // Returns setData's result, which the tests verify.
    static bool tick(int row, bool on)
    {
        return model()->setData(model()->index(row, NetworkBrowserModel::COLUMN_INSTANCE),
                                on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    // Clears the file first, so a second load in the same test does not keep names from the first.
    // The model then reads the Enabled flag and the EnabledDevs array of names.
    void load(bool enabled, const QStringList &names)
    {
        QSettings set(m_sandbox->filePath("in.ini"), QSettings::IniFormat);
        set.clear();
        set.beginGroup("NetworkBrowserModel");
        set.setValue("Enabled", enabled);
        set.beginWriteArray("EnabledDevs", names.size());
        for (int i = 0; i < names.size(); ++i) {
            set.setArrayIndex(i);
            set.setValue("InstanceName", names.at(i));
        }
        set.endArray();
        set.endGroup();
        model()->loadSettings(set);
    }

    QStringList savedNames(bool *enabled = nullptr)
    {
        // Cleared so that only what saveSettings writes now is read back.
        QSettings set(m_sandbox->filePath("out.ini"), QSettings::IniFormat);
        set.clear();
        model()->saveSettings(set);
        set.beginGroup("NetworkBrowserModel");
        if (enabled)
            *enabled = set.value("Enabled").toBool();
        QStringList names;
        // beginReadArray returns the stored size, so an empty list comes back when the model saves
        // no names.
        const int n = set.beginReadArray("EnabledDevs");
        for (int i = 0; i < n; ++i) {
            set.setArrayIndex(i);
            names << set.value("InstanceName").toString();
        }
        set.endArray();
        return names;
    }

private slots:
    void initTestCase()
    {
        // Removed for the whole run; init loads the built-in bench instead.
        qunsetenv("M730SIM_BENCH");
        AppIdentity::apply();
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_log = new KvTest::LogSpy;
        QVERIFY(KvTest::loadBuiltInBench());
        m_main = new QWidget;
        Environment::instance()->init(new DeviceTree(new QTreeWidget(m_main), m_main), nullptr);
    }

    void cleanup()
    {
        // Environment is destroyed first, so the checks below see the state after the model's
        // teardown.
        Environment::destroyInstance();
        // Browsing has stopped and the ticked records went back to the resolver.
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
        // Equal counts mean every browse started during the test was also stopped.
        QCOMPARE(m730sim_trace_calls("N730_EthSvcBrowseStart"), m730sim_trace_calls("N730_EthSvcBrowseStop"));
        delete m_main;
        delete m_log;
        delete m_sandbox;
    }

    void browsingListsTheBenchModule()
    {
        // A fresh Environment does not browse until settings enable it.
        QVERIFY(!model()->browseIsEnabled());
        load(true, {});
        QVERIFY(model()->browseIsEnabled());
        // The bench's announcement arrives asynchronously, so this polls for up to 60 s.
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 1, 60000);
        QCOMPARE(cell(0, NetworkBrowserModel::COLUMN_INSTANCE), benchInstance);
        QCOMPARE(cell(0, NetworkBrowserModel::COLUMN_DEVNAME), QString("N730"));
        QCOMPARE(cell(0, NetworkBrowserModel::COLUMN_DEVSERIAL), QString("N7300117"));
        QCOMPARE(cell(0, NetworkBrowserModel::COLUMN_IPADDR), QString("127.0.0.1"));
        QCOMPARE(ticked(0), Qt::Unchecked);
        // Only the instance column carries a check box; column 3 does not.
        QVERIFY(model()->flags(model()->index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model()->flags(model()->index(0, 3)) & Qt::ItemIsUserCheckable));
        QCOMPARE(model()->headerData(2, Qt::Horizontal).toString(), QString("Device serial"));
        // Listing a module alone hands nothing to the resolver.
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
    }

    void tickingHandsTheRecordOverAndRemembersIt()
    {
        load(true, {});
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 1, 60000);
        QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
        // A tick emits exactly one dataChanged, hands the record to the resolver and adds the name
        // to the saved list.
        QVERIFY(tick(0, true));
        QCOMPARE(ticked(0), Qt::Checked);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
        QCOMPARE(savedNames(), QStringList{benchInstance});

        QVERIFY(tick(0, false));
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
        QVERIFY(savedNames().isEmpty());

        // The module leaves the network: its row goes, and so does its device.
        QVERIFY(tick(0, true));
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
        // Takes the module off the simulated bench; 0 is the success result.
        QCOMPARE(m730sim_module_remove(m730sim_module_find("N7300117")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 0, 60000);
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
    }

    void rememberedModuleIsTickedWhenFound()
    {
        // "Gone module" is never announced, so the enabled set stays incomplete until
        // removeNotPresentDevs.
        load(true, {"Gone module", benchInstance});
        QVERIFY(!model()->allEnabledDevsPresent());
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 1, 60000);
        QCOMPARE(ticked(0), Qt::Checked);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
        // Exactly one Info log entry names the bench module when it is ticked on discovery.
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Info, benchInstance).size(), 1);

        QVERIFY(!model()->allEnabledDevsPresent());
        QCOMPARE(model()->notPresentDevs(), QStringList{"Gone module"});
        model()->removeNotPresentDevs();
        QVERIFY(model()->allEnabledDevsPresent());
        QCOMPARE(savedNames(), QStringList{benchInstance});
    }

    void switchingOffEmptiesTheListAndKeepsTheNames()
    {
        load(true, {benchInstance, "Gone module"});
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 1, 60000);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);

        // Switching off clears the rows and takes back the handed-over record. It keeps both
        // names, but Enabled is saved as false.
        model()->browseEnable(false);
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
        bool enabled = true;
        QCOMPARE(savedNames(&enabled), QStringList({benchInstance, "Gone module"}));
        QVERIFY(!enabled);
        // Nothing of the stopped browse arrives late.
        QTest::qWait(100);
        QCOMPARE(model()->rowCount(), 0);

        // Re-enabling browses again, and the kept name ticks the module once it reappears.
        model()->browseEnable(true);
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 1, 60000);
        QCOMPARE(ticked(0), Qt::Checked);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
    }

    void foreignRecordsOnlyChangeTheRows()
    {
        // Browsing is off, so only the delivered events change rows; the name is remembered for
        // ticking.
        load(false, {"Foreign module"});
        // Events for a record without a row are dropped.
        deliver(KvMeas::DeviceNetworkBrowser::EventChange);
        deliver(KvMeas::DeviceNetworkBrowser::EventRemoved);
        // Neither EventChange nor EventRemoved creates a row.
        QCOMPARE(model()->rowCount(), 0);

        // A remembered name ticks the row; with no resolver for its model,
        // nothing is handed over, and the tick changes only the check box.
        deliver(KvMeas::DeviceNetworkBrowser::EventAdd);
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(ticked(0), Qt::Checked);
        QVERIFY(tick(0, false));
        QCOMPARE(ticked(0), Qt::Unchecked);
        QCOMPARE(savedNames(), QStringList{"Foreign module"});
        QVERIFY(tick(0, true));
        QCOMPARE(savedNames(), QStringList{"Foreign module"});
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);

        deliver(KvMeas::DeviceNetworkBrowser::EventRemoved);
        QCOMPARE(model()->rowCount(), 0);
    }

    // Loading stops the running browse before it starts the next one; what
    // the first one announced never doubles a row.
    void loadingAgainRestartsTheBrowse()
    {
        // The first load starts a browse.
        load(true, {benchInstance});
        // Let the first browse announce the module without delivering it.
        QTest::qSleep(200);
        load(true, {benchInstance});
        // The second load stopped exactly the one running browse.
        QCOMPARE(m730sim_trace_calls("N730_EthSvcBrowseStop"), 1);
        // The second browse starts in its own thread.
        QTRY_COMPARE_WITH_TIMEOUT(m730sim_trace_calls("N730_EthSvcBrowseStart"), 2, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 1, 60000);
        // Waits for any stale event from the first browse; the count must still be 1.
        QTest::qWait(200);
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(ticked(0), Qt::Checked);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
    }
};

QTEST_MAIN(TestNetworkBrowserModel)
#include "tst_NetworkBrowserModel.moc"

/*
 * Exercises IpAddrConfig, the Environment's table of network addresses, against the simulated
 * bench. Each enabled entry of a type that a resolver serves becomes a device record through
 * N730_MakeDevRecordByIpAddr. These records are counted from the simulator's call trace and show
 * up among the resolver's Ethernet devices. init loads the built-in bench and sets up the
 * Environment with a device tree; cleanup destroys the Environment and checks that the resolver
 * keeps no network device. Helpers write stored lists to INI files, tick rows through setData and
 * read their check state back.
 */
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "Environment.h"
#include "LogSpy.h"
#include "NamedChild.h"
#include "NetworkBench.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"
#include "devs/IpAddrConfig/IpAddrAddDialog.h"
#include "devs/IpAddrConfig/IpAddrConfig.h"
#include "devs/IpAddrConfig/IpAddrConfigDialog.h"

using namespace KvMeasStudio;

// The IP address list over the family resolver and the simulated bench,
// whose N730 answers at 127.0.0.1.
class TestIpAddrConfig : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    QWidget *m_main = nullptr;
    int m_files = 0;

    static IpAddrConfig *cfg() { return Environment::instance()->ipConfig(); }


    // Device records built from an address: each is one addIpAddr that reached the network.
    static int recordBuilds() { return m730sim_trace_calls("N730_MakeDevRecordByIpAddr"); }

    // Ticks or unticks the check box in the device-name column and returns what setData returned.
    static bool tick(int row, bool on)
    {
        return cfg()->setData(cfg()->index(row, IpAddrConfig::COLUMN_DEVNAME), on ? Qt::Checked : Qt::Unchecked,
                              Qt::CheckStateRole);
    }

    static Qt::CheckState ticked(int row)
    {
        return Qt::CheckState(cfg()->data(cfg()->index(row, IpAddrConfig::COLUMN_DEVNAME), Qt::CheckStateRole).toInt());
    }

    // Each element is a list of key/value pairs, and the stored size is written apart from the
    // elements, so it may disagree with them: storedElementsAreCheckedAndSavedBack stores
    // 2000000000 for seven elements.
    QString storedList(const QList<QStringList> &elements, int size)
    {
        // Each call writes a new file, list1.ini, list2.ini and so on, so lists from one test
        // never mix.
        const QString file = m_sandbox->filePath(QString("list%1.ini").arg(++m_files));
        QSettings set(file, QSettings::IniFormat);
        set.beginGroup("IpAddrConfig");
        set.setValue("AddrList/size", size);
        for (int i = 0; i < elements.size(); ++i) {
            const QStringList &keys = elements.at(i);
            // The k + 1 bound skips a key that has no value after it.
            for (int k = 0; k + 1 < keys.size(); k += 2)
                set.setValue(QString("AddrList/%1/%2").arg(i + 1).arg(keys.at(k)), keys.at(k + 1));
        }
        set.endGroup();
        // Syncs so the list is on disk before another QSettings opens the same file.
        set.sync();
        return file;
    }

    void load(const QString &file)
    {
        QSettings set(file, QSettings::IniFormat);
        cfg()->loadSettings(set);
    }

private slots:
    void initTestCase()
    {
        qunsetenv("M730SIM_BENCH");
        AppIdentity::apply();
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_log = new KvTest::LogSpy;
        QVERIFY(KvTest::loadBuiltInBench());
        m_main = new QWidget;
        QTreeWidget *tree = new QTreeWidget(m_main);
        // The device tree is given its own tree widget and the holder widget as parent, both
        // deleted with m_main in cleanup.
        Environment::instance()->init(new DeviceTree(tree, m_main), nullptr);
    }

    void cleanup()
    {
        // The Environment is destroyed first; the check after it shows that this also removed the
        // list's addresses from the resolver.
        Environment::destroyInstance();
        // The list takes its addresses back from the process-wide resolver.
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
        delete m_main;
        delete m_log;
        delete m_sandbox;
    }

    void addressDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QString>("address");
        QTest::newRow("accepted") << "192.168.1.255" << "192.168.1.255" << true << "192.168.1.255";
        QTest::newRow("256 refused while typing") << "192.168.1.256" << "192.168.1.25" << true << "192.168.1.25";
        // Three parts are not a whole address: OK stays disabled and the text stays red.
        QTest::newRow("incomplete") << "192.168.1" << "192.168.1" << false << "";
        // A part with a leading zero is read as decimal, so 010 becomes 10.
        QTest::newRow("decimal parts") << "192.168.010.1" << "192.168.010.1" << true << "192.168.10.1";
    }

    void addressDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, okEnabled);
        QFETCH(QString, address);

        // The types are listed in the order given, so R36 is item 0 and N730 item 1.
        IpAddrAddDialog dlg({"R36", "N730"});
        QLineEdit *edit = KvTest::namedChild<QLineEdit>(&dlg, "ipAddrEdit");
        QPushButton *ok = KvTest::namedChild<QDialogButtonBox>(&dlg, "buttonBox")->button(QDialogButtonBox::Ok);
        QComboBox *type = KvTest::namedChild<QComboBox>(&dlg, "devType");
        QCOMPARE(type->count(), 2);
        QCOMPARE(type->itemText(0), QString("R36"));
        QVERIFY(!ok->isEnabled());
        QCOMPARE(edit->styleSheet(), QString("QLineEdit { color: darkRed }"));

        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(ok->isEnabled(), okEnabled);
        QCOMPARE(edit->styleSheet(), okEnabled ? QString("QLineEdit { color: darkGreen }")
                                               : QString("QLineEdit { color: darkRed }"));
        // addr() is checked only where the address is complete.
        if (okEnabled)
            QCOMPARE(dlg.addr(), QHostAddress(address));
        type->setCurrentIndex(1);
        QCOMPARE(dlg.devname(), QString("N730"));
    }

    void addUntickTickRemoveDriveTheResolver()
    {
        QCOMPARE(cfg()->supportedDevs(), QStringList({"N730", "R36"}));
        // A new entry is ticked by default, which builds one record and gives the resolver one
        // Ethernet device.
        cfg()->addRecord("N730", QHostAddress("127.0.0.1"));
        QCOMPARE(cfg()->rowCount(), 1);
        QCOMPARE(cfg()->data(cfg()->index(0, IpAddrConfig::COLUMN_IP_ADDR)).toString(), QString("127.0.0.1"));
        QCOMPARE(ticked(0), Qt::Checked);
        QCOMPARE(recordBuilds(), 1);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);

        QSignalSpy changed(cfg(), &QAbstractItemModel::dataChanged);
        // Unticking emits dataChanged once and takes the device back from the resolver.
        QVERIFY(tick(0, false));
        QCOMPARE(ticked(0), Qt::Unchecked);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);

        // Ticking again builds a second record.
        QVERIFY(tick(0, true));
        QCOMPARE(recordBuilds(), 2);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
        // Ticking a row that is already ticked returns true but builds nothing and emits no
        // dataChanged.
        QVERIFY(tick(0, true));
        QCOMPARE(recordBuilds(), 2);
        QCOMPARE(changed.count(), 2);

        // Only the check box of the first column edits anything.
        QVERIFY(!cfg()->setData(cfg()->index(0, IpAddrConfig::COLUMN_IP_ADDR), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!cfg()->setData(cfg()->index(0, IpAddrConfig::COLUMN_DEVNAME), "R36", Qt::EditRole));
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);

        cfg()->remRecord(0);
        QCOMPARE(cfg()->rowCount(), 0);
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);

        // A type no resolver serves is not listed; a disabled entry reaches nobody.
        cfg()->addRecord("P730", QHostAddress("127.0.0.1"));
        // Added disabled, so no record is built and the build count stays 2.
        cfg()->addRecord("R36", QHostAddress("127.0.0.1"), false);
        QCOMPARE(cfg()->rowCount(), 1);
        QCOMPARE(recordBuilds(), 2);
        QVERIFY(cfg()->record("R36", QHostAddress("127.0.0.1")));
        QVERIFY(!cfg()->record("N730", QHostAddress("127.0.0.1")));
    }

    // The resolver keeps one device per address: an entry goes back to it
    // only when no other enabled entry holds the address.
    void sameListLoadedTwice()
    {
        const QString file = storedList({{"IpAddr", "127.0.0.1", "DevName", "N730", "Enabled", "true"}}, 1);
        // The second load appends the same entry again: two rows, yet only one record and one
        // device.
        load(file);
        load(file);
        QCOMPARE(cfg()->rowCount(), 2);
        QCOMPARE(recordBuilds(), 1);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);

        // Unticking the duplicate keeps the device, because row 0 still holds the address enabled.
        QVERIFY(tick(1, false));
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
        QVERIFY(tick(1, true));
        // Removing row 0 keeps the device as well, since the remaining row is enabled.
        cfg()->remRecord(0);
        QCOMPARE(cfg()->rowCount(), 1);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);

        // A disabled duplicate removed beside an enabled one changes nothing.
        cfg()->addRecord("N730", QHostAddress("127.0.0.1"), false);
        cfg()->remRecord(1);
        QCOMPARE(KvTest::resolverNetworkDevices(), 1);
        cfg()->remRecord(0);
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
    }

    void storedElementsAreCheckedAndSavedBack()
    {
        const QString file = storedList({{"IpAddr", "127.0.0.1", "DevName", "N730", "Enabled", "true"},
                                         {"IpAddr", "10.0.0.010", "DevName", "R36"},
                                         {"IpAddr", "1.2.3", "DevName", "N730", "Enabled", "true"},
                                         {"IpAddr", "127.0.0.2", "Enabled", "true"},
                                         {"IpAddr", "127.0.0.3", "DevName", "P730", "Enabled", "true"},
                                         {"IpAddr", "localhost", "DevName", "N730"},
                                         {"IpAddr", "192.168.0.7", "DevName", "N730", "Enabled", "false"}},
                                        2000000000);
        load(file);
        QCOMPARE(cfg()->rowCount(), 3);
        QCOMPARE(ticked(0), Qt::Checked);
        QCOMPARE(ticked(1), Qt::Unchecked);
        QCOMPARE(cfg()->data(cfg()->index(1, IpAddrConfig::COLUMN_IP_ADDR)).toString(), QString("10.0.0.10"));
        QCOMPARE(cfg()->data(cfg()->index(2, IpAddrConfig::COLUMN_DEVNAME)).toString(), QString("N730"));
        // Only row 0 is enabled, so a single record is built.
        QCOMPARE(recordBuilds(), 1);

        const QString out = m_sandbox->filePath("saved.ini");
        {
            QSettings set(out, QSettings::IniFormat);
            // A stale element 9 is written before saving; the checks below show that the save
            // replaced the whole list.
            set.setValue("IpAddrConfig/AddrList/9/IpAddr", "10.9.9.9");
            cfg()->saveSettings(set);
        }
        QSettings set(out, QSettings::IniFormat);
        set.beginGroup("IpAddrConfig");
        // beginReadArray returns the stored size, which is 3, one for each row.
        QCOMPARE(set.beginReadArray("AddrList"), 3);
        // Index 1 is the R36 row, saved with its normalised address and unticked.
        set.setArrayIndex(1);
        QCOMPARE(set.value("IpAddr").toString(), QString("10.0.0.10"));
        QCOMPARE(set.value("DevName").toString(), QString("R36"));
        QCOMPARE(set.value("Enabled").toBool(), false);
        set.endArray();
        QVERIFY(!set.contains("AddrList/9/IpAddr"));
    }

    // Held entries are connected in the background; one removed while its
    // connection is under way is taken back from the resolver when it ends.
    void entryRemovedWhileConnectingIsTakenBack()
    {
        // Held connections are not made on load; the record count stays 0 until connectPending
        // runs.
        cfg()->holdConnections();
        load(storedList({{"IpAddr", "127.0.0.1", "DevName", "N730", "Enabled", "true"}}, 1));
        QCOMPARE(cfg()->rowCount(), 1);
        QCOMPARE(recordBuilds(), 0);

        m730sim_fault rule;
        // The fault applies once and holds N730_MakeDevRecordByIpAddr for an hour, keeping the
        // background call blocked until it is released.
        m730sim_fault_init(&rule, "N730_MakeDevRecordByIpAddr", 0);
        rule.count = 1;
        rule.delay_ms = 3600 * 1000;
        // A positive id identifies the rule for fault_fired and fault_release.
        const int held = m730sim_fault_add(&rule);
        QVERIFY(held > 0);
        QSignalSpy done(cfg(), SIGNAL(connectionsDone()));
        QVERIFY(cfg()->connectPending());
        // Waits until the held call is under way before removing its entry.
        QTRY_COMPARE_WITH_TIMEOUT(m730sim_fault_fired(held), 1, 30000);
        cfg()->remRecord(0);
        // Release returns 0 and lets the blocked call finish.
        QCOMPARE(m730sim_fault_release(held), 0);
        QVERIFY(done.wait(30000));
        // The record was built once, yet the resolver ends with no device because its entry was
        // removed meanwhile.
        QCOMPARE(recordBuilds(), 1);
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
        QVERIFY(!cfg()->connectPending());
        // Clears the fault rules, so later tests in the process run without them.
        m730sim_fault_clear();
    }

    void unreachableAddressIsReportedAndKept()
    {
        cfg()->addRecord("R36", QHostAddress("127.0.0.77"));
        QCOMPARE(cfg()->rowCount(), 1);
        QCOMPARE(ticked(0), Qt::Checked);
        QCOMPARE(KvTest::resolverNetworkDevices(), 0);
        const QList<QSharedPointer<KvMeas::LogMessage> > warned =
            m_log->matching(KvMeas::LogLevel::Warning, "127.0.0.77");
        // Exactly one warning names the address, and it carries a failed error.
        QCOMPARE(warned.size(), 1);
        QVERIFY(!warned.first()->error().isSuccess());
    }

    void listDialogRemovesTheCurrentRow()
    {
        // Both entries are disabled, so the dialog test builds no records.
        cfg()->addRecord("N730", QHostAddress("10.0.0.1"), false);
        cfg()->addRecord("R36", QHostAddress("10.0.0.2"), false);
        IpAddrConfigDialog dlg(cfg());
        QTableView *table = KvTest::namedChild<QTableView>(&dlg, "ipAddrTable");
        QAction *rem = KvTest::namedChild<QAction>(&dlg, "actionRemIPAddr");
        QCOMPARE(table->model(), cfg());
        QVERIFY(table->actions().contains(rem));
        // The remove action is disabled until a row is current.
        QVERIFY(!rem->isEnabled());

        table->setCurrentIndex(cfg()->index(1, 0));
        QVERIFY(rem->isEnabled());
        rem->trigger();
        QCOMPARE(cfg()->rowCount(), 1);
        QCOMPARE(cfg()->data(cfg()->index(0, IpAddrConfig::COLUMN_IP_ADDR)).toString(), QString("10.0.0.1"));
    }
};

QTEST_MAIN(TestIpAddrConfig)
#include "tst_IpAddrConfig.moc"

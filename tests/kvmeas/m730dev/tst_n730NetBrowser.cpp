#include <QtTest>
#include <climits>
#include <memory>

#include "LogSpy.h"
#include "SimBench.h"
#include "n730NetBrowser.h"
#include "n730SvcRecord.h"

using namespace KvMeas;
using namespace M730DevTest;

Q_DECLARE_METATYPE(KvMeas::DeviceNetworkBrowser::Event)

namespace {

// The instance name carries a tab: network texts reach the program without
// control characters.
const char *bench = R"(
[A]
model = N730
variant = DspEthDac
serial = NA
ip = 10.1.2.3
instance_name = bench	A
)";

const char *sameInstance =
    "model = R36\nvariant = DspEthDac\nserial = RX\nip = 10.1.2.9\ninstance_name = bench\tA\n";

QSharedPointer<DeviceSvcRecord> recordOf(const QList<QVariant> &args)
{
    return args.at(0).value<QSharedPointer<DeviceSvcRecord>>();
}

DeviceNetworkBrowser::Event eventOf(const QList<QVariant> &args)
{
    return args.at(1).value<DeviceNetworkBrowser::Event>();
}

// Records the stand-in handed out with browse events.
int recordsHandedOut()
{
    int n = 0;
    for (const Call &c : trace(0, {"N730_EthSvcBrowseGetEvent"})) {
        if (c.args.contains("-> event="))
            ++n;
    }
    return n;
}

bool stopBrowser(DeviceNetworkBrowser &br)
{
    br.stopRequest();
    return br.stopWiat(ULONG_MAX);
}

// The handle of the first record a browse announces; null if none came.
t_n730_eth_svc_record_hnd firstAnnounced()
{
    t_n730_eth_svc_browse_hnd browse = nullptr;
    if (N730_EthSvcBrowseStart(&browse, 0) != 0)
        return nullptr;
    t_n730_eth_svc_record_hnd svc = nullptr;
    t_n730_eth_svc_event event = N730_ETH_SVC_EVENT_NONE;
    for (int i = 0; i < 50 && !svc; ++i) {
        if (N730_EthSvcBrowseGetEvent(browse, &svc, &event, nullptr, 100) != 0)
            break;
    }
    N730_EthSvcBrowseStop(browse);
    return svc;
}

class OtherRecord : public DeviceSvcRecord {
public:
    QString instanceName() const override { return QString(); }
    QString deviceName() const override { return QString(); }
    QString deviceSerial() const override { return QString(); }
    QHostAddress hostAddress() const override { return QHostAddress(); }
    bool isEqual(const DeviceSvcRecord *) const override { return true; }
};

} // namespace

class Tst_n730NetBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void addChangeRemove();
    void destroyedWhileBrowsing();
    void startFailure();
    void eventFailure();
    void recordAccessors();
    void resolveFailureLogged_data();
    void resolveFailureLogged();
};

void Tst_n730NetBrowser::initTestCase()
{
    qRegisterMetaType<KvMeas::DeviceNetworkBrowser::Event>("KvMeas::DeviceNetworkBrowser::Event");
    qputenv("M730SIM_TIME_SCALE", "0.01");
}

void Tst_n730NetBrowser::init()
{
    QVERIFY(resetBench(bench));
}

void Tst_n730NetBrowser::addChangeRemove()
{
    {
        n730NetBrowser br;
        QSignalSpy spy(&br, &DeviceNetworkBrowser::stateChanged);
        QSignalSpy errors(&br, &DeviceNetworkBrowser::error);
        br.start();

        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 60000);
        QCOMPARE(eventOf(spy.at(0)), DeviceNetworkBrowser::EventAdd);
        const QSharedPointer<DeviceSvcRecord> added = recordOf(spy.at(0));
        QCOMPARE(added->deviceName(), QString("N730"));
        QCOMPARE(added->deviceSerial(), QString("NA"));
        QCOMPARE(added->instanceName(), QString("benchA"));
        QCOMPARE(added->hostAddress(), QHostAddress("10.1.2.3"));

        // Another module takes over the instance: a change.
        QVERIFY(m730sim_module_add(sameInstance) > 0);
        QVERIFY(m730sim_module_remove(m730sim_module_find("NA")) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 60000);
        QCOMPARE(eventOf(spy.at(1)), DeviceNetworkBrowser::EventChange);
        QCOMPARE(recordOf(spy.at(1))->deviceSerial(), QString("RX"));
        QVERIFY(recordOf(spy.at(1))->isEqual(added.data()));

        // It goes away: a removal with a new record of the same instance.
        QVERIFY(m730sim_module_remove(m730sim_module_find("RX")) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 60000);
        QCOMPARE(eventOf(spy.at(2)), DeviceNetworkBrowser::EventRemoved);
        const QSharedPointer<DeviceSvcRecord> removed = recordOf(spy.at(2));
        QVERIFY(removed != added);
        QVERIFY(removed->isEqual(added.data()));

        QVERIFY(stopBrowser(br));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(calls("N730_EthSvcBrowseStop"), 1);
        QCOMPARE(recordsHandedOut(), 3);
    }
    // With the browser and every copy of its records gone, every handle is freed.
    QCoreApplication::processEvents();
    int freed = 0;
    for (const Call &c : trace(0, {"N730_EthSvcRecordFree"}))
        freed += c.result == 0 ? 1 : 0;
    QCOMPARE(freed, 3);
}

// The browse loop runs on the browser object: it has ended before any part
// of the object is gone.
void Tst_n730NetBrowser::destroyedWhileBrowsing()
{
    auto br = std::make_unique<n730NetBrowser>();
    DeviceNetworkBrowser *obj = br.get();
    QSignalSpy spy(obj, &DeviceNetworkBrowser::stateChanged);
    // What the object is when the loop reports from within the destruction.
    QStringList classAtError;
    connect(obj, &DeviceNetworkBrowser::error, [obj, &classAtError]() {
        classAtError << QString::fromLatin1(obj->metaObject()->className());
    });
    br->start();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 60000);
    // The loop is inside the module API when the destruction begins, and
    // still reports what it meets there.
    m730sim_fault slow;
    m730sim_fault_init(&slow, "N730_EthSvcBrowseGetEvent", M730_ERR_NETWORK);
    slow.count = 1;
    slow.delay_ms = 300;
    const int rule = m730sim_fault_add(&slow);
    QVERIFY(rule > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m730sim_fault_fired(rule), 1, 60000);
    br.reset();
    QCOMPARE(classAtError, QStringList{"KvMeas::n730NetBrowser"});
    QCOMPARE(calls("N730_EthSvcBrowseStop"), 1);
}

void Tst_n730NetBrowser::startFailure()
{
    addFault("N730_EthSvcBrowseStart", M730_ERR_NETWORK);
    n730NetBrowser br;
    QSignalSpy errors(&br, &DeviceNetworkBrowser::error);
    br.start();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 60000);
    QCOMPARE(errors.at(0).at(1).toString(), QString("Cannot start network browse for N730 modules"));
    QCOMPARE(errors.at(0).at(0).value<Error>().errorCode(), int(M730_ERR_NETWORK));
    QVERIFY(stopBrowser(br));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(calls("N730_EthSvcBrowseStop"), 0);
}

void Tst_n730NetBrowser::eventFailure()
{
    addFault("N730_EthSvcBrowseGetEvent", M730_ERR_IO, 2, 1);
    n730NetBrowser br;
    QSignalSpy errors(&br, &DeviceNetworkBrowser::error);
    br.start();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 60000);
    QCOMPARE(errors.at(0).at(1).toString(),
             QString("Error occured during wait for new browse event for N730 modules"));
    QTRY_COMPARE_WITH_TIMEOUT(calls("N730_EthSvcBrowseStop"), 1, 60000);
    QVERIFY(stopBrowser(br));
}

void Tst_n730NetBrowser::recordAccessors()
{
    t_n730_eth_svc_record_hnd svc = firstAnnounced();
    QVERIFY(svc);
    n730SvcRecord rec(svc);

    // A text that cannot be read is empty; the first such read is logged,
    // the record's later ones are not (the texts are read at every look).
    KvTest::LogSpy log;
    addFault("N730_EthSvcRecordGetDevSerial", M730_ERR_IO);
    QVERIFY(rec.deviceSerial().isEmpty());
    QCOMPARE(rec.deviceSerial(), QString("NA"));
    addFault("N730_EthSvcRecordGetDevName", M730_ERR_IO, 0, 2);
    addFault("N730_EthSvcRecordGetInstanceName", M730_ERR_IO);
    QVERIFY(rec.deviceName().isEmpty());
    QVERIFY(rec.deviceName().isEmpty());
    QVERIFY(rec.instanceName().isEmpty());
    QCOMPARE(rec.deviceName(), QString("N730"));
    const auto warnings = log.atLevel(LogLevel::Warning);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first()->text(), QString("Cannot read the serial number of a network service record"));
    QCOMPARE(warnings.first()->error().errorCode(), int(M730_ERR_IO));

    // An address that cannot be resolved is not asked for again at once.
    addFault("N730_EthSvcRecordResolveIPv4Addr", M730_ERR_ADDR_RESOLVE);
    QVERIFY(rec.hostAddress().isNull());
    QVERIFY(rec.hostAddress().isNull());
    QCOMPARE(calls("N730_EthSvcRecordResolveIPv4Addr"), 1);

    OtherRecord other;
    QVERIFY(!rec.isEqual(&other));
    QVERIFY(!rec.isEqual(nullptr));
}

void Tst_n730NetBrowser::resolveFailureLogged_data()
{
    QTest::addColumn<bool>("nameReadable");
    QTest::addColumn<QString>("text");
    QTest::newRow("named") << true << "Cannot resolve the IP address of network service record \"benchA\"";
    QTest::newRow("name unreadable") << false << "Cannot resolve the IP address of a network service record";
}

// A record whose address cannot be resolved says so once, with the module
// API's error, however often the resolution is tried again.
void Tst_n730NetBrowser::resolveFailureLogged()
{
    QFETCH(bool, nameReadable);
    QFETCH(QString, text);
    t_n730_eth_svc_record_hnd svc = firstAnnounced();
    QVERIFY(svc);
    n730SvcRecord rec(svc);
    KvTest::LogSpy log;
    addFault("N730_EthSvcRecordResolveIPv4Addr", M730_ERR_ADDR_RESOLVE, 0, 2);
    if (!nameReadable)
        addFault("N730_EthSvcRecordGetInstanceName", M730_ERR_IO, 0, 1);

    QVERIFY(rec.hostAddress().isNull());
    QTRY_COMPARE_WITH_TIMEOUT((rec.hostAddress(), calls("N730_EthSvcRecordResolveIPv4Addr")), 2, 60000);
    QVERIFY(rec.hostAddress().isNull());

    const auto resolve = log.matching(LogLevel::Warning, "Cannot resolve");
    QCOMPARE(resolve.size(), 1);
    QCOMPARE(resolve.first()->text(), text);
    QCOMPARE(resolve.first()->error().errorCode(), int(M730_ERR_ADDR_RESOLVE));
    QCOMPARE(resolve.first()->error().msg(), QString("Cannot resolve device address"));
    QCOMPARE(log.atLevel(LogLevel::Warning).size(), nameReadable ? 1 : 2);

    // Once the module answers, the address is there.
    QTRY_COMPARE_WITH_TIMEOUT(rec.hostAddress(), QHostAddress("10.1.2.3"), 60000);
    QCOMPARE(log.matching(LogLevel::Warning, "Cannot resolve").size(), 1);
}

QTEST_MAIN(Tst_n730NetBrowser)
#include "tst_n730NetBrowser.moc"

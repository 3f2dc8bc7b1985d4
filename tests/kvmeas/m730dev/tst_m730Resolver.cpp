#include <QtTest>

#include "LogSpy.h"
#include "SimBench.h"
#include "StdErrors.h"
#include "m730.h"
#include "m730Resolver.h"
#include "n730NetBrowser.h"
#include "n730SvcRecord.h"

using namespace KvMeas;
using namespace M730DevTest;

namespace {

const char *moduleA = "model = N730\nvariant = DspEthDac\nserial = NA\nip = 10.1.2.3\ninstance_name = bench A\n";

const char *bench = R"(
[A]
model = N730
variant = DspEthDac
serial = NA
ip = 10.1.2.3
instance_name = bench A

[B]
model = N730
variant = Usb
serial = NB

[R]
model = R36
variant = UsbDac
serial = RA

[P]
model = P730
variant = DspGalDac
serial = PA
)";

typedef QList<QSharedPointer<Device>> DevList;

// Opens and closes every device, as the device tree does, so that each knows its serial number.
void openAndClose(const DevList &list)
{
    for (const auto &dev : list) {
        QVERIFY(dev->open().isSuccess());
        QVERIFY(dev->close().isSuccess());
    }
}

QSharedPointer<Device> bySerial(const DevList &list, const QString &serial)
{
    for (const auto &dev : list) {
        if (dev->serial() == serial)
            return dev;
    }
    return QSharedPointer<Device>();
}

QStringList serials(const DevList &list)
{
    QStringList out;
    for (const auto &dev : list)
        out << dev->serial();
    return out;
}

// A record of the browsed module with this instance name, from a browse of its own.
QSharedPointer<DeviceSvcRecord> browseRecord()
{
    t_n730_eth_svc_browse_hnd browse = nullptr;
    if (N730_EthSvcBrowseStart(&browse, 0) != 0)
        return QSharedPointer<DeviceSvcRecord>();
    QSharedPointer<DeviceSvcRecord> rec;
    for (int i = 0; i < 50 && !rec; ++i) {
        t_n730_eth_svc_record_hnd svc = nullptr;
        t_n730_eth_svc_event event = N730_ETH_SVC_EVENT_NONE;
        if (N730_EthSvcBrowseGetEvent(browse, &svc, &event, nullptr, 100) != 0)
            break;
        if (svc)
            rec.reset(new n730SvcRecord(svc));
        if (event != N730_ETH_SVC_EVENT_ADD)
            rec.reset();
    }
    N730_EthSvcBrowseStop(browse);
    return rec;
}

class OtherRecord : public DeviceSvcRecord {
public:
    QString instanceName() const override { return QString(); }
    QString deviceName() const override { return "N730"; }
    QString deviceSerial() const override { return QString(); }
    QHostAddress hostAddress() const override { return QHostAddress(); }
    bool isEqual(const DeviceSvcRecord *) const override { return false; }
};

} // namespace

class Tst_m730Resolver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void refreshKeepsObjects();
    void unpluggedModuleDropped();
    void sameSerialOnTwoModels();
    void listShrinksBetweenCountAndRead();
    void listFailures();
    void ipAddresses();
    void ipAddressChecks();
    void serviceRecords();
};

void Tst_m730Resolver::initTestCase()
{
    // Unanswered network requests wait their whole time-out: shortened here.
    qputenv("M730SIM_TIME_SCALE", "0.01");
}

void Tst_m730Resolver::init()
{
    QVERIFY(resetBench(bench));
}

void Tst_m730Resolver::refreshKeepsObjects()
{
    m730Resolver res;
    const DevList first = res.getDevList();
    QCOMPARE(first.size(), 4);
    QCOMPARE(first[0]->name(), QString("N730"));
    QCOMPARE(first[1]->name(), QString("N730"));
    QCOMPARE(first[2]->name(), QString("R36"));
    QCOMPARE(first[3]->name(), QString("P730"));
    QCOMPARE(first[3]->iface(), Device::InterfacePCI);
    openAndClose(first);
    QCOMPARE(serials(first), QStringList({"NA", "NB", "RA", "PA"}));

    // Unplugged and plugged in again: now listed after the other N730, still the same object.
    QVERIFY(m730sim_module_remove(m730sim_module_find("NA")) == 0);
    QVERIFY(m730sim_module_add(moduleA) > 0);
    const DevList second = res.getDevList();
    QCOMPARE(second.size(), 4);
    for (const char *s : {"NA", "NB", "RA", "PA"})
        QVERIFY2(bySerial(second, s) == bySerial(first, s), qPrintable(s));
    QVERIFY(bySerial(second, "NA")->open().isSuccess());
    QVERIFY(bySerial(second, "NA")->close().isSuccess());

    // A new module gets a new object; one never opened has no serial to be
    // found again by, so it is replaced at the next refresh.
    QVERIFY(m730sim_module_add("model = R36\nvariant = Usb\nserial = RB\n") > 0);
    const DevList third = res.getDevList();
    QCOMPARE(third.size(), 5);
    const QSharedPointer<Device> fresh = third.last();
    QVERIFY(fresh->serial().isEmpty());
    const DevList fourth = res.getDevList();
    QCOMPARE(fourth.size(), 5);
    QVERIFY(fourth.last() != fresh);
    QVERIFY(bySerial(fourth, "RA") == bySerial(first, "RA"));
}

void Tst_m730Resolver::unpluggedModuleDropped()
{
    m730Resolver res;
    const DevList first = res.getDevList();
    openAndClose(first);
    QVERIFY(m730sim_module_remove(m730sim_module_find("NB")) == 0);
    const DevList second = res.getDevList();
    QCOMPARE(serials(second), QStringList({"NA", "RA", "PA"}));
    QVERIFY(bySerial(second, "NA") == bySerial(first, "NA"));
    QVERIFY(bySerial(second, "PA") == bySerial(first, "PA"));
}

void Tst_m730Resolver::sameSerialOnTwoModels()
{
    QVERIFY(resetBench("[R]\nmodel = R36\nvariant = Usb\nserial = S1\nlocation = usb 1-1\n"));
    m730Resolver res;
    const DevList first = res.getDevList();
    QCOMPARE(first.size(), 1);
    openAndClose(first);

    // An N730 with the same serial number is listed before the R36: each
    // object keeps its own model's record.
    QVERIFY(m730sim_module_add("model = N730\nvariant = Usb\nserial = S1\nlocation = usb 1-2\n") > 0);
    const DevList second = res.getDevList();
    QCOMPARE(second.size(), 2);
    QVERIFY(second.contains(first[0]));
    QCOMPARE(first[0]->location(), QString("usb 1-1"));
    for (const auto &dev : second)
        QCOMPARE(dev->location(), QString(dev->name() == "R36" ? "usb 1-1" : "usb 1-2"));
}

void Tst_m730Resolver::listShrinksBetweenCountAndRead()
{
    m730Resolver res;
    const DevList first = res.getDevList();
    openAndClose(first);

    // NB and RA go between the count and the read: only what was read is matched.
    QCOMPARE(m730sim_list_shrink_next("N730_UsbGetDevRecordsList", 1), 0);
    QCOMPARE(m730sim_list_shrink_next("R36_UsbGetDevRecordsList", 1), 0);
    const DevList second = res.getDevList();
    QCOMPARE(serials(second), QStringList({"NA", "PA"}));
    QVERIFY(bySerial(second, "PA") == bySerial(first, "PA"));

    // Back in the list, they are new objects.
    const DevList third = res.getDevList();
    QCOMPARE(third.size(), 4);
    openAndClose(third);
    QVERIFY(bySerial(third, "NB") != bySerial(first, "NB"));
    QVERIFY(bySerial(third, "NA") == bySerial(first, "NA"));
}

// The warnings of one refresh, each with the module API's error.
QStringList listWarnings(KvTest::LogSpy &log)
{
    QStringList texts;
    for (const auto &msg : log.atLevel(LogLevel::Warning)) {
        texts << msg->text();
        if (msg->error().errorCode() != M730_ERR_IO)
            texts << QString("unexpected error %1").arg(msg->error().errorCode());
    }
    log.clear();
    return texts;
}

void Tst_m730Resolver::listFailures()
{
    KvTest::LogSpy log;
    m730Resolver res;
    const DevList first = res.getDevList();
    openAndClose(first);
    QCOMPARE(listWarnings(log), QStringList());

    // A failed P730 read still refreshes the USB modules; the board counts as absent.
    addFault("P730_GetDevRecordsList", M730_ERR_IO, 1, 1);
    const DevList second = res.getDevList();
    QCOMPARE(serials(second), QStringList({"NA", "NB", "RA"}));
    QVERIFY(bySerial(second, "NA") == bySerial(first, "NA"));
    QCOMPARE(listWarnings(log), QStringList({"Cannot get the list of P730 modules on PCI/PCIe"}));

    // A failed N730 count changes nothing, even with a module gone.
    QVERIFY(m730sim_module_remove(m730sim_module_find("NB")) == 0);
    addFault("N730_UsbGetDevRecordsList", M730_ERR_IO);
    const DevList third = res.getDevList();
    QCOMPARE(third, second);
    QCOMPARE(listWarnings(log), QStringList({"Cannot get the list of N730 modules on USB"}));
    // So does a failed N730 read.
    addFault("N730_UsbGetDevRecordsList", M730_ERR_IO, 1, 1);
    QCOMPARE(res.getDevList(), second);
    QCOMPARE(listWarnings(log), QStringList({"Cannot get the list of N730 modules on USB"}));

    // Every failed list of one refresh is named once.
    addFault("R36_UsbGetDevRecordsList", M730_ERR_IO, 1, 1);
    addFault("P730_GetDevRecordsList", M730_ERR_IO, 1, 1);
    QCOMPARE(serials(res.getDevList()), QStringList({"NA"}));
    QCOMPARE(listWarnings(log), QStringList({"Cannot get the list of R36 modules on USB",
                                             "Cannot get the list of P730 modules on PCI/PCIe"}));
    addFault("R36_UsbGetDevRecordsList", M730_ERR_IO);
    QCOMPARE(serials(res.getDevList()), QStringList({"NA"}));
    QCOMPARE(listWarnings(log), QStringList({"Cannot get the list of R36 modules on USB"}));
    QCOMPARE(res.getDevList().size(), 3);
    QCOMPARE(listWarnings(log), QStringList());
}

void Tst_m730Resolver::ipAddresses()
{
    m730Resolver res;
    QCOMPARE(res.ipSupportedDevs(), QStringList({"N730", "R36"}));
    QVERIFY(res.netBrowser() && res.netBrowser() == m730Resolver::resolver()->netBrowser());

    const QHostAddress addr("10.1.2.3");
    QVERIFY(res.addIpAddr("N730", addr).isSuccess());
    QVERIFY(res.addIpAddr("N730", addr).isSuccess());
    QCOMPARE(calls("N730_MakeDevRecordByIpAddr"), 1);
    DevList list = res.getDevList();
    QCOMPARE(list.size(), 5);
    const QSharedPointer<Device> tcp = list[4];
    QCOMPARE(tcp->name(), QString("N730"));
    QCOMPARE(tcp->iface(), Device::InterfaceEthernet);
    QVERIFY(tcp->open().isSuccess());
    QCOMPARE(tcp->serial(), QString("NA"));
    QVERIFY(tcp->close().isSuccess());

    // Removed and registered again: a new device.
    res.remIpAddr(addr);
    QCOMPARE(res.getDevList().size(), 4);
    QVERIFY(res.addIpAddr("N730", addr).isSuccess());
    list = res.getDevList();
    QCOMPARE(list.size(), 5);
    QVERIFY(list[4] != tcp);
}

void Tst_m730Resolver::ipAddressChecks()
{
    m730Resolver res;

    // Nobody answers: the module API's error after its time-out, nothing registered.
    Error err = res.addIpAddr("N730", QHostAddress("10.9.9.9"));
    QCOMPARE(err.errorCode(), int(M730_ERR_NETWORK));
    QCOMPARE(err.type(), Error::ERRTYPE_DEVNATIVE_M730);

    // Names of other models, or anything else, are refused before the network is asked.
    const int asked = calls("N730_MakeDevRecordByIpAddr");
    for (const QString &name : {QString("P730"), QString("N730\n"), QString(40, 'N'), QString()}) {
        err = res.addIpAddr(name, QHostAddress("10.1.2.3"));
        QCOMPARE(err.errorCode(), -28);
        QCOMPARE(err.msg(), QString::fromUtf8(M730_GetErrorString(-28)));
    }
    QCOMPARE(calls("N730_MakeDevRecordByIpAddr"), asked);
    QCOMPARE(res.addIpAddr("N730", QHostAddress("::1")), StdErrors::InvalidParameter());

    // The R36 name is accepted as given.
    QVERIFY(res.addIpAddr("R36", QHostAddress("10.1.2.3")).isSuccess());
    QCOMPARE(res.getDevList().last()->name(), QString("R36"));
    QCOMPARE(res.getDevList().size(), 5);
}

void Tst_m730Resolver::serviceRecords()
{
    m730Resolver res;
    QVERIFY(res.addSvcRec(QSharedPointer<DeviceSvcRecord>(new OtherRecord)).isSuccess());
    QCOMPARE(res.getDevList().size(), 4);

    const QSharedPointer<DeviceSvcRecord> rec = browseRecord();
    QVERIFY(rec);
    QVERIFY(res.addSvcRec(rec).isSuccess());
    DevList list = res.getDevList();
    QCOMPARE(list.size(), 5);
    QCOMPARE(list.last()->name(), QString("N730"));
    QCOMPARE(list.last()->iface(), Device::InterfaceEthernet);
    QVERIFY(list.last()->open().isSuccess());
    QCOMPARE(list.last()->serial(), QString("NA"));
    QVERIFY(list.last()->close().isSuccess());

    // A record of another class matches nothing; one of the same instance removes the device.
    res.remSvcRec(QSharedPointer<DeviceSvcRecord>(new OtherRecord));
    QCOMPARE(res.getDevList().size(), 5);
    const QSharedPointer<DeviceSvcRecord> again = browseRecord();
    QVERIFY(again);
    res.remSvcRec(again);
    QCOMPARE(res.getDevList().size(), 4);

    // A module that no longer answers: the module API's error, nothing registered.
    const int id = m730sim_module_find("NA");
    QVERIFY(m730sim_module_remove(id) == 0);
    const Error err = res.addSvcRec(rec);
    QVERIFY(!err.isSuccess());
    QCOMPARE(err.type(), Error::ERRTYPE_DEVNATIVE_M730);
    QCOMPARE(res.getDevList().size(), 3);
}

QTEST_MAIN(Tst_m730Resolver)
#include "tst_m730Resolver.moc"

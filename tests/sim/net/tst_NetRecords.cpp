// Device records of modules on Ethernet: by address, opening, the module's
// address, and the faults these calls can be given.
#include "NetTestUtil.h"

using namespace nettest;

class TestNetRecords : public QObject {
    Q_OBJECT
private slots:
    void init() { resetBench(); }
    void defaultModuleFoundByAddressAndOpens();
    void absentAddressWaitsTheTimeOutAndFails();
    void unreachableModulesAreNotFound_data();
    void unreachableModulesAreNotFound();
    void addressReadNeedsEthernetVariant();
    void recordOfMovedModuleNoLongerOpens();
    void faultRulesApply_data();
    void faultRulesApply();
    void badArgumentsAreRefused();
};

// Pre-filling the record with 0xAA means any string field the call leaves unset or unterminated
// fails the comparisons below.
void TestNetRecords::defaultModuleFoundByAddressAndOpens()
{
    t_m730_devrec rec;
    memset(&rec, 0xAA, sizeof rec);
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, kLoopback, 0, 5000), 0);
    QCOMPARE(QByteArray(rec.devname), QByteArray("N730"));
    QCOMPARE(QByteArray(rec.serial), QByteArray(kSerial));
    QCOMPARE(QByteArray(rec.location), QByteArray("127.0.0.1"));
    QCOMPARE(int(rec.iface), M730_IFACE_ETH);

    // Freeing the original before opening the copy shows that opening needs nothing but the copied
    // bytes.
    t_m730_devrec copy = rec; // records are plain values
    QCOMPARE(M730_FreeDevRecordList(&rec, 1), 0);
    t_m730_hnd h = openRecord(copy);
    QVERIFY(h);
    t_m730_info info;
    QCOMPARE(M730_GetDevInfo(h, &info), 0);
    QCOMPARE(QByteArray(info.serial), QByteArray(kSerial));
    uint32_t ip = 0;
    QCOMPARE(N730_GetIpAddr(h, &ip), 0);
    QCOMPARE(ip, kLoopback);
    QCOMPARE(M730_Close(h), 0);
    QCOMPARE(M730_Free(h), 0);
}

void TestNetRecords::absentAddressWaitsTheTimeOutAndFails()
{
    t_m730_devrec rec;
    QElapsedTimer t;
    t.start();
    // 5000 ms at the tests' time scale of 0.02.
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, 0x0A010203, 0, 5000), int(M730_ERR_NETWORK));
    QVERIFY(t.elapsed() >= 90);
    QVERIFY(strlen(M730_GetErrorString(M730_ERR_NETWORK)) > 0);
}

// Each row has a module with an ip line but no reachable Ethernet service. The ip column is that
// line packed, for example 0x0A000005 for 10.0.0.5.
void TestNetRecords::unreachableModulesAreNotFound_data()
{
    QTest::addColumn<QString>("bench");
    QTest::addColumn<uint>("ip");
    QTest::newRow("Ethernet disabled")
        << "[a]\nmodel=N730\nvariant=DspEthDac\nserial=N1\nip=10.0.0.5\nmask=255.255.255.0\neth_enabled=0\n"
        << 0x0A000005u;
    QTest::newRow("variant without Ethernet")
        << "[a]\nmodel=N730\nvariant=UsbDac\nserial=N2\nip=10.0.0.6\nmask=255.255.255.0\n" << 0x0A000006u;
    QTest::newRow("P730 never on Ethernet")
        << "[a]\nmodel=P730\nserial=P1\nip=10.0.0.7\nmask=255.255.255.0\n" << 0x0A000007u;
}

void TestNetRecords::unreachableModulesAreNotFound()
{
    QFETCH(QString, bench);
    QFETCH(uint, ip);
    resetBench(bench.toUtf8().constData());
    t_m730_devrec rec;
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, ip, 0, 1000), int(M730_ERR_NETWORK));
}

// A module without Ethernet refuses the address read with M730_ERR_NOT_IMPLEMENTED and leaves the
// output untouched. An Ethernet module opened over USB answers the read until it is closed.
void TestNetRecords::addressReadNeedsEthernetVariant()
{
    unsigned cnt = 0;
    // A null buffer of size 0 is accepted and returns 1, the same result as fetching one record on
    // the next line.
    QCOMPARE(R36_UsbGetDevRecordsList(nullptr, 0, 0, &cnt), 1);
    t_m730_devrec rec;
    QCOMPARE(R36_UsbGetDevRecordsList(&rec, 1, 0, nullptr), 1);
    t_m730_hnd h = openRecord(rec);
    QVERIFY(h);
    // Sentinel value showing that a refused read writes nothing.
    uint32_t ip = 0x12345678;
    QCOMPARE(N730_GetIpAddr(h, &ip), int(M730_ERR_NOT_IMPLEMENTED));
    QCOMPARE(ip, 0x12345678u);
    M730_Free(h);

    // The Ethernet module opened over USB still knows its address.
    h = openUsb();
    QVERIFY(h);
    QCOMPARE(N730_GetIpAddr(h, &ip), 0);
    QCOMPARE(ip, kLoopback);
    QCOMPARE(M730_Close(h), 0);
    // The handle stays valid after M730_Close until M730_Free, but the address read needs the
    // device open.
    QCOMPARE(N730_GetIpAddr(h, &ip), int(M730_ERR_DEVICE_NOT_OPENED));
    M730_Free(h);
}

// Opening goes by the record's address, so the right serial at another address is not found.
void TestNetRecords::recordOfMovedModuleNoLongerOpens()
{
    t_m730_devrec rec;
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, kLoopback, 0, 5000), 0);
    rec.ip_addr = 0x7F000002; // a record made for another address
    int r = 0;
    QVERIFY(!openRecord(rec, &r));
    QCOMPARE(r, int(M730_ERR_DEVICE_NOT_FOUND));
}

void TestNetRecords::faultRulesApply_data()
{
    QTest::addColumn<QString>("func");
    QTest::newRow("record by address") << "N730_MakeDevRecordByIpAddr";
    QTest::newRow("address read") << "N730_GetIpAddr";
    QTest::newRow("any function") << "*";
}

// Each row injects M730_ERR_IO for the named function, limited to the default module by module_id
// and to one firing by count. Rows other than N730_GetIpAddr, the wildcard included, trigger it
// through N730_MakeDevRecordByIpAddr.
void TestNetRecords::faultRulesApply()
{
    QFETCH(QString, func);
    t_m730_hnd h = openUsb();
    QVERIFY(h);
    m730sim_fault f;
    m730sim_fault_init(&f, func.toLatin1().constData(), M730_ERR_IO);
    f.module_id = m730sim_module_find(kSerial);
    f.count = 1;
    const int rule = m730sim_fault_add(&f);
    QVERIFY(rule > 0);
    t_m730_devrec rec;
    uint32_t ip = 0;
    const int r = func == "N730_GetIpAddr" ? N730_GetIpAddr(h, &ip)
                                           : N730_MakeDevRecordByIpAddr(&rec, kLoopback, 0, 5000);
    QCOMPARE(r, int(M730_ERR_IO));
    // The count of firings of this rule, here exactly one.
    QCOMPARE(m730sim_fault_fired(rule), 1);
    // count = 1: the next call goes through.
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, kLoopback, 0, 5000), 0);
    QCOMPARE(N730_GetIpAddr(h, &ip), 0);
    M730_Free(h);
}

// A null record pointer is a null-pointer error, but a null service record is an invalid handle. A
// configuration handle cast to a module handle is refused by both calls.
void TestNetRecords::badArgumentsAreRefused()
{
    QCOMPARE(N730_MakeDevRecordByIpAddr(nullptr, kLoopback, 0, 5000), int(M730_ERR_NULL_POINTER));
    t_m730_devrec rec;
    QCOMPARE(N730_MakeDevRecordByEthSvc(&rec, nullptr, 0, 5000), int(M730_ERR_INVALID_HANDLE));
    uint32_t ip;
    QCOMPARE(N730_GetIpAddr(nullptr, &ip), int(M730_ERR_INVALID_HANDLE));
    t_m730_hnd h = openUsb();
    QCOMPARE(N730_GetIpAddr(h, nullptr), int(M730_ERR_NULL_POINTER));
    // A handle of another kind is not taken for a module handle.
    t_n730_eth_config_hnd cfg = N730_EthConfigCreate();
    QVERIFY(cfg);
    QCOMPARE(N730_GetIpAddr(reinterpret_cast<t_m730_hnd>(cfg), &ip), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_SwitchToBootloader(reinterpret_cast<t_m730_hnd>(cfg)), int(M730_ERR_INVALID_HANDLE));
    N730_EthConfigFree(cfg);
    M730_Free(h);
}

QTEST_APPLESS_MAIN(TestNetRecords)
#include "tst_NetRecords.moc"

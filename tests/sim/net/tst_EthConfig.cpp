// Ethernet settings stored in a module: read, validation, password check,
// persistence and what a change does to browsing.
#include "NetTestUtil.h"

#include "PasswordHash.h"
#include "StateFile.h"

using namespace nettest;

namespace {

// Owns one configuration handle for the scope of a test. Create may return null, as
// faultRulesApply forces.
struct Config {
    t_n730_eth_config_hnd cfg = N730_EthConfigCreate();
    ~Config() { N730_EthConfigFree(cfg); }
};

// Walks a directory tree and reports files containing any of the texts.
QStringList filesContaining(const QString &dir, const QList<QByteArray> &texts)
{
    QStringList hits;
    // Recurses into subdirectories and includes hidden and system files.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Unreadable files read as empty and so never match.
        const QByteArray data = readFile(path);
        for (const QByteArray &t : texts)
            if (data.contains(t)) hits << path;
    }
    // A file is listed once for each text it contains, so the same path can appear more than once.
    return hits;
}

} // namespace

// Each case starts from the default bench; cases that need another bench reset again with their
// own text.
class TestEthConfig : public QObject {
    Q_OBJECT
private slots:
    void init() { resetBench(); }
    void readGivesTheModulesSettings();
    void variantsWithoutEthernetRefuseTheRead_data();
    void variantsWithoutEthernetRefuseTheRead();
    void wrongPasswordChangesNothing();
    void writeWithPasswordPersistsAndRenameIsRemoveAndAdd();
    void newPasswordReplacesTheOldOne();
    void setterValidation_data();
    void setterValidation();
    void writeValidation_data();
    void writeValidation();
    void passwordNeverInTheClear();
    void faultRulesApply();
    void badHandlesAreRefused();
};

void TestEthConfig::readGivesTheModulesSettings()
{
    t_m730_hnd h = openUsb();
    QVERIFY(h);
    Config c;
    QVERIFY(c.cfg);
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    // The outputs start at values that differ from the expected ones, so a getter that writes
    // nothing fails the check.
    uint32_t addr = 0, mask = 0, gate = 1, en = 0, autoIp = 1, userEn = 1;
    QCOMPARE(N730_EthConfigGetIPv4Addr(c.cfg, &addr), 0);
    QCOMPARE(N730_EthConfigGetIPv4Mask(c.cfg, &mask), 0);
    QCOMPARE(N730_EthConfigGetIPv4Gate(c.cfg, &gate), 0);
    QCOMPARE(N730_EthConfigGetEnabled(c.cfg, &en), 0);
    QCOMPARE(N730_EthConfigGetAutoIPEnabled(c.cfg, &autoIp), 0);
    QCOMPARE(N730_EthConfigGetUserMACEnabled(c.cfg, &userEn), 0);
    QCOMPARE(addr, kLoopback);
    QCOMPARE(mask, 0xFF000000u);
    QCOMPARE(gate, 0u);
    QCOMPARE(en, 1u);
    QCOMPARE(autoIp, 0u);
    QCOMPARE(userEn, 0u);
    uint8_t mac[6];
    QCOMPARE(N730_EthConfigGetFactoryMac(c.cfg, mac), 0);
    // The factory MAC is compared as colon-separated hex.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(mac), 6).toHex(':'), QByteArray("02:73:00:00:01:17"));
    char name[N730_INSTANCE_NAME_SIZE];
    QCOMPARE(N730_EthConfigGetInstanceName(c.cfg, name), 0);
    QCOMPARE(QByteArray(name), QByteArray(kInstance));
    M730_Free(h);
}

void TestEthConfig::variantsWithoutEthernetRefuseTheRead_data()
{
    QTest::addColumn<QString>("bench");
    // Benches whose only module has a variant without Ethernet. The serial is reused, so the rows
    // differ only in model and variant.
    QTest::newRow("N730 USB only") << "[a]\nmodel=N730\nvariant=UsbDac\nserial=N7300117\n";
    QTest::newRow("R36 USB only") << "[a]\nmodel=R36\nvariant=Usb\nserial=N7300117\n";
}

void TestEthConfig::variantsWithoutEthernetRefuseTheRead()
{
    QFETCH(QString, bench);
    resetBench(bench.toUtf8().constData());
    unsigned cnt = 0;
    t_m730_devrec rec;
    const bool r36 = bench.contains("R36");
    // The record comes from the list of the row's model, and exactly one module must be listed.
    QCOMPARE(r36 ? R36_UsbGetDevRecordsList(&rec, 1, 0, &cnt) : N730_UsbGetDevRecordsList(&rec, 1, 0, &cnt), 1);
    t_m730_hnd h = openRecord(rec);
    QVERIFY(h);
    Config c;
    // Read and write both fail with the same code.
    QCOMPARE(N730_EthConfigRead(h, c.cfg), -18);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, ""), -18);
    M730_Free(h);
}

void TestEthConfig::wrongPasswordChangesNothing()
{
    t_m730_hnd h = openUsb();
    Config c;
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    QCOMPARE(N730_EthConfigSetInstanceName(c.cfg, "Other name"), 0);
    QCOMPARE(N730_EthConfigSetNewPassword(c.cfg, "next"), 0);
    // Near misses are refused as well: an empty string, a different letter case and a trailing
    // space.
    for (const char *wrong : {"", "M730SIM", "m730sim ", "wrong"}) {
        QCOMPARE(N730_EthConfigWrite(h, c.cfg, wrong), int(M730_ERR_WRONG_PASSWORD));
    }
    const QByteArray text = M730_GetErrorString(M730_ERR_WRONG_PASSWORD);
    QVERIFY(text.contains("password"));
    // A refused write persists nothing.
    QVERIFY(!QFile::exists(statePath()));
    Config again;
    QCOMPARE(N730_EthConfigRead(h, again.cfg), 0);
    char name[N730_INSTANCE_NAME_SIZE];
    QCOMPARE(N730_EthConfigGetInstanceName(again.cfg, name), 0);
    QCOMPARE(QByteArray(name), QByteArray(kInstance));
    // The old password still works: the rejected new one was not taken.
    QCOMPARE(N730_EthConfigWrite(h, again.cfg, kDefaultPassword), 0);
    M730_Free(h);
}

void TestEthConfig::writeWithPasswordPersistsAndRenameIsRemoveAndAdd()
{
    t_n730_eth_svc_browse_hnd b = nullptr;
    QCOMPARE(N730_EthSvcBrowseStart(&b, 0), 0);
    Event first = nextEvent(b);
    QCOMPARE(first.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));

    t_m730_hnd h = openUsb();
    Config c;
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    // A non-ASCII name, passed as UTF-8.
    const QByteArray renamed = QString::fromUtf8("Стенд 2").toUtf8();
    QCOMPARE(N730_EthConfigSetInstanceName(c.cfg, renamed.constData()), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), 0);

    // A rename shows up as the old instance removed and a new one added under the new name.
    // IsSameInstance returns 0 when two records are the same instance.
    Event removed = nextEvent(b);
    Event added = nextEvent(b);
    QCOMPARE(removed.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_REMOVE));
    QCOMPARE(N730_EthSvcRecordIsSameInstance(removed.rec, first.rec), 0);
    QCOMPARE(added.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    QCOMPARE(QByteArray(instanceOf(added.rec).c_str()), renamed);

    // A new address is a change of the same instance.
    QCOMPARE(N730_EthConfigSetIPv4Addr(c.cfg, 0x7F000009), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), 0);
    Event changed = nextEvent(b);
    QCOMPARE(changed.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_CHANGED));
    QCOMPARE(N730_EthSvcRecordIsSameInstance(changed.rec, added.rec), 0);
    t_m730_devrec rec;
    // The new address answers, while the old one fails with a network error.
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, 0x7F000009, 0, 5000), 0);
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, kLoopback, 0, 1000), int(M730_ERR_NETWORK));

    // Persisted: a fresh bench of the same modules comes up with the change.
    m730simstate::StateFile f;
    m730simstate::State st;
    QVERIFY(f.load(st));
    // The state file holds the new name and address for that module.
    const m730simstate::ModuleState *m = st.find("N730", kSerial);
    QVERIFY(m && m->eth);
    QCOMPARE(QByteArray(m->eth->instance_name.c_str()), renamed);
    QCOMPARE(m->eth->addr, 0x7F000009u);
    M730_Free(h);
    // A reset from that state finds the module at the new address.
    QCOMPARE(m730sim_reset(nullptr), 0);
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, 0x7F000009, 0, 5000), 0);
    N730_EthSvcBrowseStop(b);
}

void TestEthConfig::newPasswordReplacesTheOldOne()
{
    t_m730_hnd h = openUsb();
    Config c;
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    QCOMPARE(N730_EthConfigSetNewPassword(c.cfg, "n3w-Pass"), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), 0);
    // After a successful change the old password is refused. c still carries n3w-Pass as its new
    // password, so the next write sets the same password again.
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), int(M730_ERR_WRONG_PASSWORD));
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, "n3w-Pass"), 0);
    // An empty new password means "no password".
    QCOMPARE(N730_EthConfigSetNewPassword(c.cfg, ""), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, "n3w-Pass"), 0);
    // Once the password is cleared, an empty password is accepted.
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, ""), 0);
    // Persisted for the next start.
    M730_Free(h);
    QCOMPARE(m730sim_reset(nullptr), 0);
    h = openUsb();
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    // The cleared password survives the reset: the default is refused and an empty password works.
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), int(M730_ERR_WRONG_PASSWORD));
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, ""), 0);
    // As with a 64-byte name, a 64-byte new password is refused.
    QCOMPARE(N730_EthConfigSetNewPassword(c.cfg, QByteArray(64, 'p').constData()), int(M730_ERR_INVALID_PARAMETER));
    M730_Free(h);
}

void TestEthConfig::setterValidation_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    // A mask must be one contiguous run of ones and be neither zero nor all ones.
    QTest::newRow("mask /24") << "mask" << QByteArray("255.255.255.0") << true;
    QTest::newRow("mask with a hole") << "mask" << QByteArray("255.0.255.0") << false;
    QTest::newRow("mask zero") << "mask" << QByteArray("0.0.0.0") << false;
    QTest::newRow("mask /32") << "mask" << QByteArray("255.255.255.255") << false;
    // Multicast and broadcast addresses are refused; an all-zero gateway means no gateway and is
    // accepted.
    QTest::newRow("address multicast") << "addr" << QByteArray("224.0.0.1") << false;
    QTest::newRow("address broadcast") << "addr" << QByteArray("255.255.255.255") << false;
    QTest::newRow("address private") << "addr" << QByteArray("192.168.1.10") << true;
    QTest::newRow("gateway multicast") << "gate" << QByteArray("239.1.1.1") << false;
    QTest::newRow("gateway none") << "gate" << QByteArray("0.0.0.0") << true;
    QTest::newRow("name plain") << "name" << QByteArray("Lab bench 3") << true;
    // 31 two-byte UTF-8 characters plus x make 63 bytes, which is accepted; the next row's 64
    // bytes are refused.
    QTest::newRow("name 63 bytes") << "name" << (QString(31, QChar(0x0416)).toUtf8() + "x") << true;
    QTest::newRow("name 64 bytes") << "name" << QByteArray(64, 'n') << false;
    // Names are also refused when they contain a dot or a newline, have malformed or truncated
    // UTF-8, or are empty.
    QTest::newRow("name with dot") << "name" << QByteArray("lab.bench") << false;
    QTest::newRow("name empty") << "name" << QByteArray() << false;
    QTest::newRow("name newline") << "name" << QByteArray("a\nb") << false;
    QTest::newRow("name bad UTF-8") << "name" << QByteArray("a\xc3(b") << false;
    QTest::newRow("name cut UTF-8") << "name" << QByteArray("ab\xd0") << false;
}

void TestEthConfig::setterValidation()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    t_m730_hnd h = openUsb();
    Config c;
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    uint32_t a = 0;
    // Name rows skip the parse, so a stays 0 and is not used for them.
    if (what != "name") QVERIFY(m730simstate::ipFromString(value.toStdString(), &a));
    int r = what == "mask"   ? N730_EthConfigSetIPv4Mask(c.cfg, a)
            : what == "addr" ? N730_EthConfigSetIPv4Addr(c.cfg, a)
            : what == "gate" ? N730_EthConfigSetIPv4Gate(c.cfg, a)
                             : N730_EthConfigSetInstanceName(c.cfg, value.constData());
    QCOMPARE(r, ok ? 0 : int(M730_ERR_INVALID_PARAMETER));
    // After a refusal, both the name and the mask are checked against their defaults whichever
    // setter was called, so a refused setter must leave every field as it was.
    if (!ok) {
        // The refused value left the settings as they were.
        char name[N730_INSTANCE_NAME_SIZE];
        N730_EthConfigGetInstanceName(c.cfg, name);
        QCOMPARE(QByteArray(name), QByteArray(kInstance));
        uint32_t mask = 0;
        N730_EthConfigGetIPv4Mask(c.cfg, &mask);
        QCOMPARE(mask, 0xFF000000u);
    }
    M730_Free(h);
}

void TestEthConfig::writeValidation_data()
{
    QTest::addColumn<QString>("addr");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gate");
    QTest::addColumn<bool>("autoIp");
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<bool>("ok");
    const QByteArray mac = QByteArray::fromHex("02aabbccddee");
    QTest::newRow("static with gateway") << "192.168.1.10" << "255.255.255.0" << "192.168.1.1" << false << mac << true;
    QTest::newRow("gateway elsewhere") << "192.168.1.10" << "255.255.255.0" << "192.168.2.1" << false << mac << false;
    QTest::newRow("gateway is the module") << "192.168.1.10" << "255.255.255.0" << "192.168.1.10" << false << mac << false;
    // The subnet's network and broadcast addresses are refused. A zero address is refused only
    // when automatic addressing is off.
    QTest::newRow("network address") << "192.168.1.0" << "255.255.255.0" << "0.0.0.0" << false << mac << false;
    QTest::newRow("broadcast address") << "192.168.1.255" << "255.255.255.0" << "0.0.0.0" << false << mac << false;
    QTest::newRow("zero address") << "0.0.0.0" << "255.255.255.0" << "0.0.0.0" << false << mac << false;
    QTest::newRow("zero address, automatic") << "0.0.0.0" << "255.255.255.0" << "0.0.0.0" << true << mac << true;
    // A user MAC with the low bit of the first byte set, which marks multicast, is refused, and so
    // is an all-zero MAC.
    QTest::newRow("multicast user MAC") << "192.168.1.10" << "255.255.255.0" << "0.0.0.0" << false
                                        << QByteArray::fromHex("01aabbccddee") << false;
    QTest::newRow("zero user MAC") << "192.168.1.10" << "255.255.255.0" << "0.0.0.0" << false
                                   << QByteArray(6, 0) << false;
}

void TestEthConfig::writeValidation()
{
    QFETCH(QString, addr);
    QFETCH(QString, mask);
    QFETCH(QString, gate);
    QFETCH(bool, autoIp);
    QFETCH(QByteArray, mac);
    QFETCH(bool, ok);
    t_m730_hnd h = openUsb();
    Config c;
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    uint32_t a, m, g;
    QVERIFY(m730simstate::ipFromString(addr.toStdString(), &a));
    QVERIFY(m730simstate::ipFromString(mask.toStdString(), &m));
    QVERIFY(m730simstate::ipFromString(gate.toStdString(), &g));
    // Each setter accepts these values on its own; only the write checks them together.
    QCOMPARE(N730_EthConfigSetIPv4Addr(c.cfg, a), 0);
    QCOMPARE(N730_EthConfigSetIPv4Mask(c.cfg, m), 0);
    QCOMPARE(N730_EthConfigSetIPv4Gate(c.cfg, g), 0);
    QCOMPARE(N730_EthConfigSetAutoIPEnabled(c.cfg, autoIp), 0);
    QCOMPARE(N730_EthConfigSetUserMACEnabled(c.cfg, 1), 0);
    QCOMPARE(N730_EthConfigSetUserMac(c.cfg, reinterpret_cast<const uint8_t *>(mac.constData())), 0);
    // A refused combination gives the configuration error rather than the parameter error, and the
    // state file exists exactly when the write succeeds.
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), ok ? 0 : int(M730_ERR_INVALID_CONFIG));
    QCOMPARE(QFile::exists(statePath()), ok);
    M730_Free(h);
}

void TestEthConfig::passwordNeverInTheClear()
{
    const QByteArray current = "Cur-Secret-4711";
    const QByteArray next = "Next-Secret-0815";
    // The bench gives the module only a hash of its password, so the password itself never appears
    // in the bench text.
    const QByteArray bench = "[m]\nmodel=N730\nvariant=DspEthDac\nserial=N7300117\nip=127.0.0.1\nmask=255.0.0.0\n"
                             "password_hash=" + QByteArray(m730simstate::hashPassword(current.constData()).c_str()) + "\n";
    resetBench(bench.constData());
    // Tracing is on, so the calls below, with wrong, current and new passwords, are recorded and
    // then scanned.
    m730sim_trace_enable(1);
    t_m730_hnd h = openUsb();
    Config c;
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, "Wrong-Secret-1"), int(M730_ERR_WRONG_PASSWORD));
    QCOMPARE(N730_EthConfigSetNewPassword(c.cfg, next.constData()), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, current.constData()), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, next.constData()), 0);
    M730_Free(h);

    const QList<QByteArray> secrets{current, next, "Wrong-Secret-1"};
    // Not in the trace...
    const int n = m730sim_trace_count();
    QVERIFY(n > 0);
    bool sawWrite = false;
    for (int i = 0; i < n; ++i) {
        m730sim_trace_entry e;
        QCOMPARE(m730sim_trace_get(unsigned(i), &e), 0);
        const QByteArray line = QByteArray(e.func) + " " + QByteArray(e.args);
        // Requiring a traced write keeps the scan from passing on a trace that missed the password
        // calls.
        sawWrite |= line.startsWith("N730_EthConfigWrite");
        for (const QByteArray &s : secrets) QVERIFY2(!line.contains(s), line.constData());
    }
    QVERIFY(sawWrite);
    // ...nor in any file the stand-in wrote (state file, lock, cache, settings).
    QVERIFY(QFile::exists(statePath()));
    // The state file stores the password as a hash with the pbkdf2-sha256 prefix.
    QVERIFY(readFile(statePath()).contains("password_hash=pbkdf2-sha256$"));
    // Scans the state file's directory, then the home directory, for any of the three passwords.
    QStringList hits = filesContaining(QFileInfo(statePath()).absolutePath(), secrets);
    QVERIFY2(hits.isEmpty(), qPrintable(hits.join(", ")));
    hits = filesContaining(QDir::homePath(), secrets);
    QVERIFY2(hits.isEmpty(), qPrintable(hits.join(", ")));
}

void TestEthConfig::faultRulesApply()
{
    t_m730_hnd h = openUsb();
    // The faults are bound to this module through its id.
    const int id = m730sim_module_find(kSerial);
    Config c;
    // One-shot faults on five calls, each failing with an I/O error the first time only. Read, get
    // and write are then called again and succeed.
    for (const char *func : {"N730_EthConfigRead", "N730_EthConfigGetIPv4Addr", "N730_EthConfigSetInstanceName",
                             "N730_EthConfigSetNewPassword", "N730_EthConfigWrite"}) {
        m730sim_fault f;
        m730sim_fault_init(&f, func, M730_ERR_IO);
        f.module_id = id;
        f.count = 1;
        QVERIFY(m730sim_fault_add(&f) > 0);
    }
    QCOMPARE(N730_EthConfigRead(h, c.cfg), int(M730_ERR_IO));
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    uint32_t a;
    QCOMPARE(N730_EthConfigGetIPv4Addr(c.cfg, &a), int(M730_ERR_IO));
    QCOMPARE(N730_EthConfigGetIPv4Addr(c.cfg, &a), 0);
    QCOMPARE(N730_EthConfigSetInstanceName(c.cfg, "faulty"), int(M730_ERR_IO));
    QCOMPARE(N730_EthConfigSetNewPassword(c.cfg, "faulty"), int(M730_ERR_IO));
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), int(M730_ERR_IO));
    // The faulted write persisted nothing.
    QVERIFY(!QFile::exists(statePath()));
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, kDefaultPassword), 0);

    m730sim_fault f;
    m730sim_fault_init(&f, "N730_EthConfigCreate", M730_ERR_MEMORY);
    f.count = 1;
    QVERIFY(m730sim_fault_add(&f) > 0);
    // A faulted create returns a null handle.
    QVERIFY(!N730_EthConfigCreate());

    t_n730_eth_config_hnd other = N730_EthConfigCreate();
    QCOMPARE(N730_EthConfigRead(h, other), 0);
    m730sim_fault_init(&f, "N730_EthConfigFree", M730_ERR_IO);
    f.count = 1;
    QVERIFY(m730sim_fault_add(&f) > 0);
    // A faulted free still releases the handle: the second free finds it invalid.
    QCOMPARE(N730_EthConfigFree(other), int(M730_ERR_IO));
    QCOMPARE(N730_EthConfigFree(other), int(M730_ERR_INVALID_HANDLE));
    M730_Free(h);
}

void TestEthConfig::badHandlesAreRefused()
{
    t_m730_hnd h = openUsb();
    Config c;
    uint32_t a;
    uint8_t mac[6] = {2, 0, 0, 0, 0, 1};
    // Null output and input pointers are refused before any read has filled the configuration.
    QCOMPARE(N730_EthConfigGetIPv4Addr(c.cfg, nullptr), int(M730_ERR_NULL_POINTER));
    QCOMPARE(N730_EthConfigSetUserMac(c.cfg, nullptr), int(M730_ERR_NULL_POINTER));
    QCOMPARE(N730_EthConfigSetInstanceName(c.cfg, nullptr), int(M730_ERR_NULL_POINTER));
    QCOMPARE(N730_EthConfigSetNewPassword(c.cfg, nullptr), int(M730_ERR_NULL_POINTER));
    QCOMPARE(N730_EthConfigRead(h, c.cfg), 0);
    QCOMPARE(N730_EthConfigWrite(h, c.cfg, nullptr), int(M730_ERR_NULL_POINTER));
    // A null module handle or a null configuration handle counts as an invalid handle.
    QCOMPARE(N730_EthConfigRead(nullptr, c.cfg), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_EthConfigRead(h, nullptr), int(M730_ERR_INVALID_HANDLE));

    t_n730_eth_config_hnd freed = N730_EthConfigCreate();
    QCOMPARE(N730_EthConfigFree(freed), 0);
    // A freed handle is refused by free, getters, setters and write alike.
    QCOMPARE(N730_EthConfigFree(freed), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_EthConfigGetIPv4Addr(freed, &a), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_EthConfigSetUserMac(freed, mac), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_EthConfigWrite(h, freed, kDefaultPassword), int(M730_ERR_INVALID_HANDLE));
    // A module handle is not a configuration handle.
    QCOMPARE(N730_EthConfigGetIPv4Addr(reinterpret_cast<t_n730_eth_config_hnd>(h), &a), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(M730_Close(h), 0);
    // A closed module keeps a valid handle but reports that it is not opened.
    QCOMPARE(N730_EthConfigRead(h, c.cfg), int(M730_ERR_DEVICE_NOT_OPENED));
    M730_Free(h);
}

QTEST_APPLESS_MAIN(TestEthConfig)
#include "tst_EthConfig.moc"

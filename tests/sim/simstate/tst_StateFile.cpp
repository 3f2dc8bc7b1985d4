/*
 * Exercises StateFile, the persisted simulator state. update runs a callback on the loaded State
 * and writes only when the callback returns true, raising revision and changing stamp, and load
 * reads the result back. serialize and parse must keep odd characters inside their fields and skip
 * unreadable lines. Writes must leave mode 0600 and no .tmp file, and concurrent updates from
 * forked processes must all be counted.
 */
#include "StateFile.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace m730simstate;

class TestStateFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingFileIsEmptyAndDefaultPathFollowsEnvironment();
    void roundTripKeepsEveryField();
    void hostileTextStaysInItsField();
    void malformedFileIsReadAsFarAsSensible();
    void updateIsAtomicAndPrivate();
    void concurrentWritersLoseNothing();
    void addressAndMacText_data();
    void addressAndMacText();

private:
    QTemporaryDir m_dir;
    // The file sits in a sub directory that nothing here creates, so the first update must create
    // it.
    std::string path() const { return (m_dir.path() + "/sub/state").toStdString(); }
};

// Each test starts with the file missing, while the temporary directory lasts for the whole test
// object.
void TestStateFile::init()
{
    QFile::remove(QString::fromStdString(path()));
}

void TestStateFile::missingFileIsEmptyAndDefaultPathFollowsEnvironment()
{
    StateFile f(path());
    State st;
    // Preset to 7 so the check shows that load resets revision for a missing file.
    st.revision = 7;
    QVERIFY(f.load(st));
    QCOMPARE(st.revision, uint64_t(0));
    QVERIFY(st.modules.empty());
    QVERIFY(f.stamp().empty());

    // M730SIM_STATE wins when set. Without it, the path is built under XDG_CACHE_HOME as
    // /m730sim/state.
    const QByteArray saved = qgetenv("M730SIM_STATE");
    qputenv("M730SIM_STATE", "/x/y/state");
    QCOMPARE(StateFile::defaultPath(), std::string("/x/y/state"));
    qunsetenv("M730SIM_STATE");
    qputenv("XDG_CACHE_HOME", "/cache");
    QCOMPARE(StateFile::defaultPath(), std::string("/cache/m730sim/state"));
    qputenv("M730SIM_STATE", saved);
}

// One update stores every field of one module plus a bare R36. The reload must match field by
// field, with revision 1 after the single write and unknown keys kept in extra.
void TestStateFile::roundTripKeepsEveryField()
{
    StateFile f(path());
    QVERIFY(f.update([](State &st) {
        ModuleState &m = st.get("N730", "1T000123");
        EthSettings e;
        e.enabled = false;
        e.addr = 0xC0A80A05;
        e.mask = 0xFFFFFF00;
        e.gate = 0xC0A80A01;
        e.auto_ip = true;
        e.user_mac_en = true;
        const uint8_t mac[6] = {0x02, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe};
        memcpy(e.user_mac, mac, 6);
        e.instance_name = "Лаборатория 3";
        m.eth = e;
        m.password_hash = "pbkdf2-sha256$10$00$" + std::string(64, '0');
        m.mcu_firmware_ver = 0x02010700;
        m.bootloader = true;
        m.boot_usb = true;
        m.boot_ip = 0x7F000001;
        m.extra["future_key"] = "kept as is";
        st.get("R36", "2R000001").mcu_firmware_ver = 0x01000000;
        return true;
    }));
    std::string stamp1 = f.stamp();
    QVERIFY(!stamp1.empty());

    State st;
    QVERIFY(f.load(st));
    QCOMPARE(st.revision, uint64_t(1));
    QCOMPARE(int(st.modules.size()), 2);
    const ModuleState *m = st.find("N730", "1T000123");
    QVERIFY(m && m->eth);
    QCOMPARE(m->eth->enabled, false);
    QCOMPARE(m->eth->addr, 0xC0A80A05u);
    QCOMPARE(m->eth->mask, 0xFFFFFF00u);
    QCOMPARE(m->eth->gate, 0xC0A80A01u);
    QCOMPARE(m->eth->auto_ip, true);
    QCOMPARE(m->eth->user_mac_en, true);
    QCOMPARE(macToString(m->eth->user_mac), std::string("02:1a:2b:3c:4d:fe"));
    QCOMPARE(QString::fromStdString(m->eth->instance_name), QStringLiteral("Лаборатория 3"));
    QCOMPARE(*m->password_hash, "pbkdf2-sha256$10$00$" + std::string(64, '0'));
    QCOMPARE(*m->mcu_firmware_ver, 0x02010700u);
    QVERIFY(m->bootloader && m->boot_usb);
    QCOMPARE(m->boot_ip, 0x7F000001u);
    QCOMPARE(m->extra.at("future_key"), std::string("kept as is"));
    const ModuleState *r = st.find("R36", "2R000001");
    QVERIFY(r && !r->eth && !r->password_hash && !r->bootloader);
    // find needs both devname and serial to match.
    QVERIFY(!st.find("R36", "1T000123"));

    // A change that declines writes nothing.
    QVERIFY(f.update([](State &) { return false; }));
    // The unchanged stamp shows nothing was written, while update still reports success.
    QCOMPARE(f.stamp(), stamp1);
}

// Name, serial and instance name carry line breaks, brackets, % and a fake section-and-key line.
// After a round trip there is one module, every text is unchanged, and the fake bootloader=1 had
// no effect.
void TestStateFile::hostileTextStaysInItsField()
{
    State st;
    ModuleState &m = st.get("N 730]", "A%41\n[x]");
    m.eth = EthSettings();
    m.eth->instance_name = "line\nbreak\r[N730 fake]\nbootloader=1 %41";
    const std::string text = StateFile::serialize(st);
    State back = StateFile::parse(text);
    QCOMPARE(int(back.modules.size()), 1);
    const ModuleState &b = back.modules[0];
    QCOMPARE(b.devname, std::string("N 730]"));
    QCOMPARE(b.serial, std::string("A%41\n[x]"));
    QCOMPARE(b.eth->instance_name, m.eth->instance_name);
    QVERIFY(!b.bootloader);
}

// Unparsable lines are skipped one by one: a bad revision reads as 0 and a section without a
// serial is dropped with its keys. Bad values leave their field at its default. A header missing
// its ] opens no section, so its bootloader=1 reaches neither S1 nor a new module.
void TestStateFile::malformedFileIsReadAsFarAsSensible()
{
    const std::string text = "revision=zz\n"
                             "garbage line\n"
                             "[N730]\n"            // no serial: ignored section
                             "bootloader=1\n"
                             "[N730 S1]\n"
                             "eth.addr=300.1.1.1\n" // invalid address keeps the default
                             "eth.user_mac=zz:00\n"
                             "mcu_firmware_ver=-5\n"
                             "bootloader=maybe\n"
                             "boot_usb=1\n"
                             "[R36 S2\n"
                             "bootloader=1\n";
    State st = StateFile::parse(text);
    QCOMPARE(st.revision, uint64_t(0));
    QCOMPARE(int(st.modules.size()), 1);
    const ModuleState &m = st.modules[0];
    QCOMPARE(m.serial, std::string("S1"));
    QVERIFY(m.eth);
    // eth exists because an eth key was seen, but the invalid address left addr at 0.
    QCOMPARE(m.eth->addr, 0u);
    QVERIFY(!m.mcu_firmware_ver);
    QVERIFY(!m.bootloader);
    QVERIFY(m.boot_usb);
}

void TestStateFile::updateIsAtomicAndPrivate()
{
    StateFile f(path());
    QVERIFY(f.update([](State &st) { st.get("N730", "S").bootloader = true; return true; }));
    struct stat sb;
    QCOMPARE(stat(path().c_str(), &sb), 0);
    QCOMPARE(int(sb.st_mode & 0777), 0600);
    QVERIFY(!QFile::exists(QString::fromStdString(path() + ".tmp")));

    // An unreadable state is reported, not taken as empty and overwritten.
    QFile::remove(QString::fromStdString(path()));
    // A directory at the file's path makes reading fail, which both load and update must report.
    QVERIFY(QDir().mkpath(QString::fromStdString(path())));
    State st;
    std::string err;
    QVERIFY(!f.load(st, &err));
    QVERIFY(!err.empty());
    QVERIFY(!f.update([](State &) { return true; }, &err));
    QDir(QString::fromStdString(path())).removeRecursively();
}

// Four children each run 40 increments of one counter, each child through its own StateFile. Both
// the counter and the revision must reach 4 × 40 = 160, which holds only if no update overwrites
// another.
void TestStateFile::concurrentWritersLoseNothing()
{
    const int procs = 4, rounds = 40;
    StateFile f(path());
    std::vector<pid_t> pids;
    for (int p = 0; p < procs; ++p) {
        pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            StateFile child(path());
            for (int i = 0; i < rounds; ++i) {
                bool ok = child.update([](State &st) {
                    ModuleState &m = st.get("N730", "COUNTER");
                    m.mcu_firmware_ver = m.mcu_firmware_ver.value_or(0) + 1;
                    return true;
                });
                // _exit ends the child without the parent's test teardown, and the exit status
                // tells the parent whether an update failed.
                if (!ok) _exit(1);
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    State st;
    QVERIFY(f.load(st));
    QCOMPARE(*st.find("N730", "COUNTER")->mcu_firmware_ver, uint32_t(procs * rounds));
    QCOMPARE(st.revision, uint64_t(procs * rounds));
}

// Rows with ok false must leave the output at its 0xDEADBEEF sentinel. Valid rows must also print
// back as the same text.
void TestStateFile::addressAndMacText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("value");
    QTest::newRow("loopback") << "127.0.0.1" << true << 0x7F000001u;
    QTest::newRow("zeros") << "0.0.0.0" << true << 0u;
    QTest::newRow("max") << "255.255.255.255" << true << 0xFFFFFFFFu;
    QTest::newRow("part too big") << "192.168.1.256" << false << 0u;
    QTest::newRow("three parts") << "10.0.1" << false << 0u;
    QTest::newRow("five parts") << "10.0.0.1.2" << false << 0u;
    QTest::newRow("trailing dot") << "10.0.0.1." << false << 0u;
    QTest::newRow("empty part") << "10..0.1" << false << 0u;
    QTest::newRow("letters") << "10.0.0.a" << false << 0u;
    QTest::newRow("four digits") << "1000.0.0.1" << false << 0u;
}

void TestStateFile::addressAndMacText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(uint, value);
    uint32_t a = 0xDEADBEEF;
    QCOMPARE(ipFromString(text.toStdString(), &a), ok);
    if (ok) {
        QCOMPARE(a, value);
        QCOMPARE(QString::fromStdString(ipToString(a)), text);
    } else {
        QCOMPARE(a, 0xDEADBEEFu);
    }
    // MAC parsing takes either letter case and prints lowercase, while five groups or dash
    // separators are refused. These checks run once for each row.
    uint8_t mac[6];
    QVERIFY(macFromString("00:1A:2b:3C:4d:5E", mac));
    QCOMPARE(macToString(mac), std::string("00:1a:2b:3c:4d:5e"));
    QVERIFY(!macFromString("00:1a:2b:3c:4d", mac));
    QVERIFY(!macFromString("00-1a-2b-3c-4d-5e", mac));
}

QTEST_APPLESS_MAIN(TestStateFile)
#include "tst_StateFile.moc"

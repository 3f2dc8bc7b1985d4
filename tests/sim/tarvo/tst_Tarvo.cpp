// The stand-in loader run as a child process, with the argument list the
// application builds, against modules put into bootloader mode in the state
// file.
#include "StateFile.h"

#include <QtTest>

using namespace m730simstate;

namespace {

// Stages in the order a run passes them. stageIndex gives each one's position. verifyWellFormed
// requires positions that never decrease, and malformedLinesAroundRecords requires strictly rising
// positions among start lines. Stages such as get_devflags, get_features, check_bootver and
// wr_prot_data are known here but never required.
const char *const kStages[] = {"check_params",  "open_device",    "check_info",  "get_devmode",
                               "check_devmode", "get_bootver",    "get_devflags", "get_features",
                               "check_bootver", "wr_prot_data",   "write_firmware", "write_sign",
                               "recovery",      "start_app"};

// One accepted output line. status is what the tests compare against: start, progress or error.
// params holds the key=value parts that follow it.
struct Record {
    QString stage, status;
    QHash<QString, QString> params;
};

// The application's reading of a line: split at ':' dropping empty parts,
// key=value pairs after stage and status.
bool parseRecord(const QString &line, Record &r)
{
    // Because empty parts are skipped, "write_firmware::progress" still yields stage
    // write_firmware and status progress. "write_firmware:progress:full_size=100:cpl_size=40"
    // yields those two plus params full_size=100 and cpl_size=40.
    const QStringList parts = line.split(':', Qt::SkipEmptyParts);
    // A line with no colon, such as a bare word, is not a record and ends up in Run::junk.
    if (parts.size() < 2) return false;
    r.stage = parts[0].trimmed();
    r.status = parts[1].trimmed();
    r.params.clear();
    for (int i = 2; i < parts.size(); ++i) {
        // Only the first two '=' fields count, so "a=b=c" stores a=b. A part without '=' is
        // dropped, and a value that itself contained ':' was already cut apart above.
        const QStringList kv = parts[i].split('=');
        if (kv.size() >= 2) r.params[kv[0].trimmed()] = kv[1].trimmed();
    }
    // A stage made only of blanks, such as " :start", trims to empty and rejects the line.
    return !r.stage.isEmpty();
}

// Linear search over kStages; -1 for any other name, which verifyWellFormed fails on and
// malformedLinesAroundRecords skips.
int stageIndex(const QString &s)
{
    for (int i = 0; i < int(sizeof kStages / sizeof *kStages); ++i)
        if (s == kStages[i]) return i;
    return -1;
}

// Outcome of one child run. If the process never starts, finished stays false, exitCode stays -1
// and there are no records.
struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray out;
    QList<Record> records;
    // Non-empty lines that parseRecord rejected, in output order.
    QStringList junk;

    // Records with the given status, in their original order.
    QList<Record> withStatus(const QString &st) const
    {
        QList<Record> r;
        for (const Record &rec : records)
            if (rec.status == st) r << rec;
        return r;
    }
};

// The environment starts from the test's own. Delays are scaled by 0.02, and any inherited
// scenario or bench variable is removed so the shell cannot change a run. Entries in env are
// inserted last, so a test can set those variables back.
Run runTarvo(const QStringList &args, const QMap<QString, QString> &env = {}, int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("M730SIM_TIME_SCALE", "0.02");
    e.remove("M730SIM_TARVO_SCENARIO");
    e.remove("M730SIM_BENCH");
    for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start("tarvo", args);
    Run r;
    // A program that never starts returns the default Run, so the caller's check of finished or
    // exitCode fails.
    if (!p.waitForStarted(30000)) return r;
    // On time-out the child is killed and its output is still collected. finished stays false, so
    // tests that check it fail instead of hanging.
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(30000);
    }
    r.status = p.exitStatus();
    r.exitCode = p.exitCode();
    // Only standard output is read, after the process has ended, so it is the whole buffer;
    // standard error is not parsed.
    r.out = p.readAllStandardOutput();
    // Output ending in '\n' gives an empty last piece, which trims to empty and is neither record
    // nor junk. A final line without '\n' is still parsed.
    for (const QByteArray &raw : r.out.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        Record rec;
        if (parseRecord(line, rec)) r.records << rec;
        else if (!line.isEmpty()) r.junk << line;
    }
    return r;
}

// Checks the order of stages and the progress of a complete, successful run.
void verifyWellFormed(const Run &r, qint64 fileSize, bool withSignAndRecovery)
{
    // A complete run ends its last line with a newline; the nonl scenario in
    // lastLineWithoutNewline checks the opposite.
    QVERIFY(r.out.endsWith('\n'));
    // Equal positions are allowed because progress lines repeat the write_firmware stage after its
    // start line.
    int last = -1;
    QSet<QString> started;
    // -1 so that a first progress line reporting cpl_size=0 passes the non-decreasing check.
    qint64 cpl = -1;
    for (const Record &rec : r.records) {
        const int idx = stageIndex(rec.stage);
        QVERIFY2(idx >= 0, qPrintable("unknown stage " + rec.stage));
        QVERIFY2(idx >= last, qPrintable("stage out of order: " + rec.stage));
        last = idx;
        // Every stage may start at most once.
        if (rec.status == "start") {
            QVERIFY2(!started.contains(rec.stage), qPrintable("stage twice: " + rec.stage));
            started << rec.stage;
        } else {
            // Any line that is not a start must be write_firmware progress after write_firmware
            // started. full_size must equal the file size, and cpl_size must not fall and must
            // stay within full_size.
            QCOMPARE(rec.status, QString("progress"));
            QCOMPARE(rec.stage, QString("write_firmware"));
            QVERIFY(started.contains("write_firmware"));
            QCOMPARE(rec.params.value("full_size").toLongLong(), fileSize);
            const qint64 c = rec.params.value("cpl_size").toLongLong();
            QVERIFY(c >= cpl && c <= fileSize);
            cpl = c;
        }
    }
    // The write must end at the file size. This also fails when there was no progress line, since
    // cpl stays -1.
    QCOMPARE(cpl, fileSize);
    // Stages every successful run must start; the rest of kStages may or may not appear.
    for (const char *s : {"check_params", "open_device", "check_info", "get_devmode", "check_devmode",
                          "get_bootver", "write_firmware", "start_app"})
        QVERIFY2(started.contains(s), s);
    // write_sign and recovery appear exactly when the caller passes true, which the tests do when
    // --hash and --recovery are in the arguments.
    QCOMPARE(started.contains("write_sign"), withSignAndRecovery);
    QCOMPARE(started.contains("recovery"), withSignAndRecovery);
    // The run has to end on start_app.
    QCOMPARE(r.records.last().stage, QString("start_app"));
}

} // namespace

// Each test runs the tarvo executable as a child process and checks both its parsed standard
// output and the module state left in the state file.
class TestTarvo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void updatesModuleWithApplicationArguments_data();
    void updatesModuleWithApplicationArguments();
    void commandLineErrors_data();
    void commandLineErrors();
    void moduleNotInBootloaderIsNotFound_data();
    void moduleNotInBootloaderIsNotFound();
    void refusalBeforeWritingStartsTheApplication_data();
    void refusalBeforeWritingStartsTheApplication();
    void errorScenarios_data();
    void errorScenarios();
    void exitWithoutErrorLine();
    void crashMidWrite();
    void crashAtOtherStage();
    void hangKeepsRunning();
    void lastLineWithoutNewline();
    void malformedLinesAroundRecords();
    void scenarioFromBenchAndInvalidScenario();

private:
    QString firmware(const QByteArray &header, int payload);
    void setBootloader(const std::string &devname, const std::string &serial, bool usb, uint32_t ip);
    bool inBootloader(const std::string &devname, const std::string &serial, uint32_t *ver = nullptr);
    QStringList appArgs(const QString &file, const QString &serial = "1T000101",
                        const QString &devname = "N730", bool usb = true);

    // Holds the firmware files; it lives as long as the test object.
    QTemporaryDir m_dir;
};

void TestTarvo::init()
{
    QFile::remove(QString::fromStdString(StateFile::defaultPath()));
    setBootloader("N730", "1T000101", true, 0x7F000001);
}

// The file is header plus payload bytes. The static counter gives every call its own name across
// all tests, and byte i is char(i * 7 + 3), so the payload is not constant. Returns an empty path
// when the file cannot be opened.
QString TestTarvo::firmware(const QByteArray &header, int payload)
{
    static int n = 0;
    const QString path = m_dir.path() + QString("/fw%1.bin").arg(++n);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(header);
    QByteArray data(payload, 0);
    for (int i = 0; i < payload; ++i) data[i] = char(i * 7 + 3);
    f.write(data);
    return path;
}

// Read-modify-write of the state file for one module. The firmware version 0x01000000 is what the
// refusal tests compare against to show the firmware was left alone.
void TestTarvo::setBootloader(const std::string &devname, const std::string &serial, bool usb, uint32_t ip)
{
    StateFile f;
    QVERIFY(f.update([&](State &st) {
        ModuleState &m = st.get(devname, serial);
        m.bootloader = true;
        m.boot_usb = usb;
        m.boot_ip = ip;
        m.mcu_firmware_ver = 0x01000000;
        return true;
    }));
}

// An absent module reports false, and ver becomes 0 for an absent module or an unset version.
bool TestTarvo::inBootloader(const std::string &devname, const std::string &serial, uint32_t *ver)
{
    StateFile f;
    State st;
    f.load(st);
    const ModuleState *m = st.find(devname, serial);
    if (ver) *ver = m && m->mcu_firmware_ver ? *m->mcu_firmware_ver : 0;
    return m && m->bootloader;
}

// --output-fmt=dsv comes first, since commandLineErrors expects -16 when it is not first. The
// serial is added only when non-empty, then either usb or an address plus tftp, the fixed options,
// --devname and the file last.
QStringList TestTarvo::appArgs(const QString &file, const QString &serial, const QString &devname, bool usb)
{
    QStringList a{"--output-fmt=dsv"};
    if (!serial.isEmpty()) a << "--serial=" + serial;
    if (usb) a << "usb";
    else a << "--tftp-ip-addr=127.0.0.1" << "tftp";
    a << "-r" << "--recovery" << "--hash" << "--con-time=5000" << "--devname=" + devname << file;
    return a;
}

// The tftp row reaches the module through the address set in init. The row without a serial has no
// --serial at all. "header only" writes a 19-byte file, and 4096 - 18 gives 19 + 4078 = 4097
// bytes.
void TestTarvo::updatesModuleWithApplicationArguments_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("payload");
    QTest::newRow("usb") << true << "1T000101" << 50000;
    QTest::newRow("tftp") << false << "1T000101" << 20000;
    QTest::newRow("usb without serial") << true << QString() << 4096 - 18;
    QTest::newRow("header only") << true << "1T000101" << 0;
}

void TestTarvo::updatesModuleWithApplicationArguments()
{
    QFETCH(bool, usb);
    QFETCH(QString, serial);
    QFETCH(int, payload);
    // The header is 19 bytes, and the module must end with version 2.4.17 packed one byte each as
    // 0x02, 0x04, 0x11, 0x00, i.e. 0x02041100.
    const QByteArray header = "M730FW N730 2.4.17\n";
    const QString fw = firmware(header, payload);
    Run r = runTarvo(appArgs(fw, serial, "N730", usb));
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.junk.isEmpty());
    QVERIFY(r.withStatus("error").isEmpty());
    verifyWellFormed(r, header.size() + payload, true);
    uint32_t ver = 0;
    QVERIFY(!inBootloader("N730", "1T000101", &ver));
    QCOMPARE(ver, 0x02041100u);

    // Without --hash and --recovery their stages are left out.
    setBootloader("N730", "1T000101", usb, 0x7F000001);
    // Same file, module put back into its bootloader above, and the two options dropped, so
    // write_sign and recovery must not start.
    QStringList args = appArgs(fw, serial, "N730", usb);
    args.removeAll("--hash");
    args.removeAll("--recovery");
    r = runTarvo(args);
    QCOMPARE(r.exitCode, 0);
    verifyWellFormed(r, header.size() + payload, false);
}

// Every row must fail in check_params with err_type utility and the given code. The module stays
// in its bootloader because nothing was opened.
void TestTarvo::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    const QString f = "fw.bin";
    QTest::newRow("no arguments") << QStringList() << -2;
    QTest::newRow("format not first") << QStringList{"usb", "--output-fmt=dsv", "--devname=N730", f} << -16;
    QTest::newRow("other format") << QStringList{"--output-fmt=json", "usb", "--devname=N730", f} << -16;
    QTest::newRow("unknown option") << QStringList{"--output-fmt=dsv", "usb", "--fast", "--devname=N730", f} << -1;
    QTest::newRow("bad connection time") << QStringList{"--output-fmt=dsv", "usb", "--con-time=5s", "--devname=N730", f} << -1;
    QTest::newRow("no interface") << QStringList{"--output-fmt=dsv", "--devname=N730", f} << -3;
    QTest::newRow("two interfaces") << QStringList{"--output-fmt=dsv", "usb", "--tftp-ip-addr=127.0.0.1", "tftp", "--devname=N730", f} << -3;
    // An octet of 256 is rejected with the same code as a missing address.
    QTest::newRow("tftp without address") << QStringList{"--output-fmt=dsv", "tftp", "--devname=N730", f} << -205;
    QTest::newRow("bad address") << QStringList{"--output-fmt=dsv", "--tftp-ip-addr=127.0.0.256", "tftp", "--devname=N730", f} << -205;
    QTest::newRow("other model") << QStringList{"--output-fmt=dsv", "usb", "--devname=P730", f} << -11;
    QTest::newRow("empty serial") << QStringList{"--output-fmt=dsv", "--serial=", "usb", "--devname=N730", f} << -12;
    QTest::newRow("no device name") << QStringList{"--output-fmt=dsv", "usb", f} << -2;
    QTest::newRow("no file") << QStringList{"--output-fmt=dsv", "usb", "--devname=N730"} << -2;
}

void TestTarvo::commandLineErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    Run r = runTarvo(args);
    QVERIFY(r.finished);
    QVERIFY(r.exitCode != 0);
    const QList<Record> errors = r.withStatus("error");
    // Exactly one error line, and it is the last record.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].stage, QString("check_params"));
    QCOMPARE(errors[0].params.value("err_type"), QString("utility"));
    QCOMPARE(errors[0].params.value("err_code").toInt(), code);
    QCOMPARE(r.records.last().status, QString("error"));
    QVERIFY(inBootloader("N730", "1T000101"));
}

void TestTarvo::moduleNotInBootloaderIsNotFound_data()
{
    QTest::addColumn<QStringList>("args");
    // This name is unused; the test body writes its own firmware file.
    const QString fw = "fw-not-used-before-open.bin";
    QTest::newRow("other serial") << QStringList{"--serial=1T999999", "usb", "--devname=N730"};
    QTest::newRow("other address") << QStringList{"--tftp-ip-addr=10.0.0.9", "tftp", "--devname=N730"};
}

// The serial or address given matches no module in its bootloader, so after the connection time
// open_device reports -9 and tarvo exits with 1.
void TestTarvo::moduleNotInBootloaderIsNotFound()
{
    QFETCH(QStringList, args);
    const QString fw = firmware("M730FW N730 2.0.0\n", 100);
    // The connection time is scaled like every delay, so 5000 ms pass quickly.
    Run r = runTarvo(QStringList{"--output-fmt=dsv"} + args + QStringList{"--con-time=5000", fw});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    const QList<Record> errors = r.withStatus("error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].stage, QString("open_device"));
    QCOMPARE(errors[0].params.value("err_code"), QString("-9"));
    QVERIFY(inBootloader("N730", "1T000101"));
}

// The firmware is intact after these, so the module runs its application
// again instead of waiting in its bootloader.
void TestTarvo::refusalBeforeWritingStartsTheApplication_data()
{
    // A payload of -1 writes no file at all, so the path points at a missing file.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("payload");
    QTest::addColumn<QString>("devname");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("code");
    QTest::newRow("file for another model") << QByteArray("M730FW R36 2.0.0\n") << 1000 << "N730" << "write_firmware" << "-1002";
    QTest::newRow("file without header") << QByteArray("not a firmware\n") << 1000 << "N730" << "write_firmware" << "-1002";
    QTest::newRow("empty file") << QByteArray() << 0 << "N730" << "write_firmware" << "-1021";
    QTest::newRow("missing file") << QByteArray() << -1 << "N730" << "check_params" << "-4";
    QTest::newRow("module of another model") << QByteArray("M730FW R36 2.0.0\n") << 1000 << "R36" << "check_info" << "-11";
}

void TestTarvo::refusalBeforeWritingStartsTheApplication()
{
    QFETCH(QByteArray, header);
    QFETCH(int, payload);
    QFETCH(QString, devname);
    QFETCH(QString, stage);
    QFETCH(QString, code);
    // missing.bin is never created.
    const QString fw = payload < 0 ? m_dir.path() + "/missing.bin" : firmware(header, payload);
    Run r = runTarvo(appArgs(fw, "1T000101", devname));
    QCOMPARE(r.exitCode, 1);
    const QList<Record> errors = r.withStatus("error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(r.records.last().status, QString("error"));
    QCOMPARE(errors[0].stage, stage);
    QCOMPARE(errors[0].params.value("err_code"), code);
    // No byte was written: there is no progress line, the module has left its bootloader, and its
    // version is still the 0x01000000 set in init.
    QVERIFY(r.withStatus("progress").isEmpty());
    uint32_t ver = 0;
    QVERIFY(!inBootloader("N730", "1T000101", &ver));
    QCOMPARE(ver, 0x01000000u);
}

// A scenario is a kind followed by comma-separated key=value pairs. The rows show that err_type
// defaults to device, the exit code to 1 and err_str to empty. Unknown types, codes and stages are
// reported as given.
void TestTarvo::errorScenarios_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("str");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("flash write mid-way") << "error,stage=write_firmware,at=40,code=-1005,type=device"
                                         << "write_firmware" << "device" << "-1005" << "" << 1;
    QTest::newRow("open with interface error") << "error,stage=open_device,code=-204,type=interface"
                                               << "open_device" << "interface" << "-204" << "" << 1;
    QTest::newRow("unknown code with text") << "error,stage=check_bootver,code=-4242,type=utility,str=Odd failure,exit=7"
                                            << "check_bootver" << "utility" << "-4242" << "Odd failure" << 7;
    QTest::newRow("unknown type") << "error,stage=start_app,code=-1020,type=gremlin"
                                  << "start_app" << "gremlin" << "-1020" << "" << 1;
    QTest::newRow("positive code") << "error,stage=write_sign,code=5"
                                   << "write_sign" << "device" << "5" << "" << 1;
    QTest::newRow("stage the loader never reaches") << "error,stage=wr_prot_data,code=-17,type=device"
                                                    << "wr_prot_data" << "device" << "-17" << "" << 1;
    QTest::newRow("made-up stage") << "error,stage=reticulate,code=-1,type=utility"
                                   << "reticulate" << "utility" << "-1" << "" << 1;
}

void TestTarvo::errorScenarios()
{
    QFETCH(QString, scenario);
    QFETCH(QString, stage);
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QString, str);
    QFETCH(int, exitCode);
    // The firmware file is 18 + 30000 = 30018 bytes.
    Run r = runTarvo(appArgs(firmware("M730FW N730 3.0.0\n", 30000)), {{"M730SIM_TARVO_SCENARIO", scenario}});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, exitCode);
    const QList<Record> errors = r.withStatus("error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(r.records.last().status, QString("error"));
    QCOMPARE(errors[0].stage, stage);
    QCOMPARE(errors[0].params.value("err_type"), type);
    QCOMPARE(errors[0].params.value("err_code"), code);
    QCOMPARE(errors[0].params.value("err_str"), str);
    // A failure at any stage leaves the module in its bootloader.
    QVERIFY(inBootloader("N730", "1T000101"));
    // With at=40 the last progress must be at least 40 % of the file and short of it. For 30018
    // bytes that means cpl_size from 12008 up to 30017.
    if (stage == "write_firmware") {
        const QList<Record> prog = r.withStatus("progress");
        QVERIFY(!prog.isEmpty());
        const qint64 cpl = prog.last().params.value("cpl_size").toLongLong();
        const qint64 full = prog.last().params.value("full_size").toLongLong();
        QVERIFY(cpl * 100 >= full * 40 && cpl < full);
    }
}

// The exit scenario ends the process with code 3 at write_sign without printing an error line.
void TestTarvo::exitWithoutErrorLine()
{
    Run r = runTarvo(appArgs(firmware("M730FW N730 3.0.0\n", 1000)),
                     {{"M730SIM_TARVO_SCENARIO", "exit,stage=write_sign,code=3"}});
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 3);
    QVERIFY(r.withStatus("error").isEmpty());
    QCOMPARE(r.records.last().stage, QString("write_sign"));
    QVERIFY(inBootloader("N730", "1T000101"));
}

// at=30 crashes during the write, so the last line is progress short of full_size and the module
// stays in its bootloader.
void TestTarvo::crashMidWrite()
{
    Run r = runTarvo(appArgs(firmware("M730FW N730 3.0.0\n", 40000)), {{"M730SIM_TARVO_SCENARIO", "crash,at=30"}});
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::CrashExit);
    QVERIFY(r.withStatus("error").isEmpty());
    const Record last = r.records.last();
    QCOMPARE(last.status, QString("progress"));
    QVERIFY(last.params.value("cpl_size").toLongLong() < last.params.value("full_size").toLongLong());
    QVERIFY(inBootloader("N730", "1T000101"));
}

// A crash at an earlier stage leaves check_info as the last record.
void TestTarvo::crashAtOtherStage()
{
    Run r = runTarvo(appArgs(firmware("M730FW N730 3.0.0\n", 1000)), {{"M730SIM_TARVO_SCENARIO", "crash,stage=check_info"}});
    QCOMPARE(r.status, QProcess::CrashExit);
    QCOMPARE(r.records.last().stage, QString("check_info"));
    QVERIFY(inBootloader("N730", "1T000101"));
}

// A QProcess of its own, because runTarvo would wait the whole time-out for a process that never
// ends.
void TestTarvo::hangKeepsRunning()
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("M730SIM_TIME_SCALE", "0.02");
    e.insert("M730SIM_TARVO_SCENARIO", "hang,stage=write_firmware,at=50");
    p.setProcessEnvironment(e);
    p.start("tarvo", appArgs(firmware("M730FW N730 3.0.0\n", 40000)));
    QVERIFY(p.waitForStarted(30000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Output accumulates across reads, so a line split between two reads still matches. The loop
    // gives up after 60 s of waiting.
    while (!out.contains("cpl_size=20480") && t.elapsed() < 60000) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    QVERIFY(out.contains("cpl_size=20480"));
    // Half a second after that progress the hung process must still be running; it is then killed,
    // and the module stays in its bootloader.
    QVERIFY(!p.waitForFinished(500));
    QCOMPARE(p.state(), QProcess::Running);
    p.kill();
    QVERIFY(p.waitForFinished(30000));
    QVERIFY(inBootloader("N730", "1T000101"));
}

void TestTarvo::lastLineWithoutNewline()
{
    // Even without a final newline, the successful run ends on start_app:start and runTarvo still
    // parses that line.
    Run r = runTarvo(appArgs(firmware("M730FW N730 3.0.0\n", 1000)), {{"M730SIM_TARVO_SCENARIO", "nonl"}});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.endsWith("start_app:start"));
    QVERIFY(!inBootloader("N730", "1T000101"));

    // No file given, so the unterminated last line is the check_params error with its err_str.
    r = runTarvo(QStringList{"--output-fmt=dsv"}, {{"M730SIM_TARVO_SCENARIO", "nonl"}});
    QVERIFY(r.exitCode != 0);
    QVERIFY(r.out.endsWith("err_code=-2:err_str=no firmware file"));
}

// Junk lines, a record with an empty part between colons and a 70000-character line surround the
// genuine records.
void TestTarvo::malformedLinesAroundRecords()
{
    const QByteArray header = "M730FW N730 3.1.0\n";
    Run r = runTarvo(appArgs(firmware(header, 9000)), {{"M730SIM_TARVO_SCENARIO", "malformed"}});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.junk.size() > 5);
    QVERIFY(r.out.contains("write_firmware::progress"));
    QVERIFY(r.out.contains(QByteArray(70000, 'x')));
    QVERIFY(!inBootloader("N730", "1T000101"));
    // The genuine records still form a proper run: stages in order, the
    // write ending at the file size.
    int last = -1;
    for (const Record &rec : r.records) {
        // Only start lines of known stages count here, and they must rise strictly.
        if (rec.status != "start" || stageIndex(rec.stage) < 0) continue;
        QVERIFY(stageIndex(rec.stage) > last);
        last = stageIndex(rec.stage);
    }
    QCOMPARE(last, stageIndex("start_app"));
    qint64 most = 0;
    for (const Record &rec : r.withStatus("progress")) {
        // Progress lines whose full_size is missing or 0 read as 0 and are skipped.
        if (rec.stage != "write_firmware" || rec.params.value("full_size").toLongLong() == 0) continue;
        QCOMPARE(rec.params.value("full_size").toLongLong(), qint64(header.size() + 9000));
        most = qMax(most, rec.params.value("cpl_size").toLongLong());
    }
    // The header is 18 bytes, so the write must reach 9018.
    QCOMPARE(most, qint64(header.size() + 9000));
}

void TestTarvo::scenarioFromBenchAndInvalidScenario()
{
    // The [tarvo] section's scenario value is quoted in the bench file.
    const QString bench = m_dir.path() + "/bench.ini";
    QFile f(bench);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[module1]\nmodel=N730\n\n[tarvo]\nscenario = \"error,stage=get_bootver,code=-10,type=interface\"\n");
    f.close();
    const QStringList args = appArgs(firmware("M730FW N730 3.0.0\n", 100));
    Run r = runTarvo(args, {{"M730SIM_BENCH", bench}});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.withStatus("error").value(0).stage, QString("get_bootver"));

    // The environment overrides the bench.
    r = runTarvo(args, {{"M730SIM_BENCH", bench}, {"M730SIM_TARVO_SCENARIO", "exit,stage=check_info,code=9"}});
    // Both sources are set and the environment's scenario wins, so tarvo exits with 9.
    QCOMPARE(r.exitCode, 9);

    // A broken scenario is refused before anything is touched.
    for (const char *bad : {"explode", "error,stage=open_device", "error,code=-1", "error,stage=a:b,code=1",
                               "crash,at=150", "exit,stage=x,code=0", "hang,when=now",
                            "error,stage=open_device,at=40,code=-1"}) {
        // Every one of these makes tarvo exit with 2 without printing a line; the module is still
        // in its bootloader afterwards.
        r = runTarvo(args, {{"M730SIM_TARVO_SCENARIO", bad}});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.out.isEmpty(), qPrintable(bad));
    }
    QVERIFY(inBootloader("N730", "1T000101"));
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestTarvo)
#include "tst_Tarvo.moc"

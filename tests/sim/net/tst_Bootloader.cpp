// The switch to the bootloader and the stand-in loader returning the module,
// run the way the application runs them.
#include "NetTestUtil.h"

#include "StateFile.h"

using namespace nettest;

// Each case starts from a fresh default bench via init. m_dir lives for the whole run and holds
// the firmware and bench files the cases write.
class TestBootloader : public QObject {
    Q_OBJECT
private slots:
    void init() { resetBench(); }
    void switchedModuleLeavesListsAndNetwork();
    void loaderReturnsModuleWithNewFirmware_data();
    void loaderReturnsModuleWithNewFirmware();
    void failedLoaderLeavesModuleInBootloader();
    void benchFileServesLibraryAndLoader();
    void switchRefusals();

private:
    QString firmware(const QByteArray &header, int payload);
    QTemporaryDir m_dir;
};

QString TestBootloader::firmware(const QByteArray &header, int payload)
{
    // Writes the header line followed by payload bytes of one fixed value, and returns an empty
    // string when the file cannot be opened. The space in the file name means the path must reach
    // the loader as a single argument.
    const QString path = m_dir.path() + "/module firmware.bin";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(header);
    f.write(QByteArray(payload, '\x5a'));
    // The file is flushed and closed when f goes out of scope, before the loader reads it.
    return path;
}

namespace {

// Outcome of one loader run. The defaults of -1 and CrashExit remain when the process did not
// start or did not finish in time.
struct LoaderRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QList<QByteArray> lines;
};

LoaderRun runLoader(const QStringList &args, const QByteArray &scenario = QByteArray(),
                    const QString &bench = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Same time scale as resetBench uses, so the loader's delays are shortened the same way.
    env.insert("M730SIM_TIME_SCALE", "0.02");
    // The scenario and bench reach the loader only through its environment; empty arguments leave
    // these variables unset.
    if (!scenario.isEmpty()) env.insert("M730SIM_TARVO_SCENARIO", scenario);
    if (!bench.isEmpty()) env.insert("M730SIM_BENCH", bench);
    p.setProcessEnvironment(env);
    p.start("tarvo", args);
    LoaderRun r;
    // Allows up to 30 s to start and 120 s to finish. On either timeout the process is killed and
    // the default LoaderRun is returned.
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(30000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.lines = p.readAllStandardOutput().split('\n');
    // Output ending in a newline splits into a trailing empty piece: "a\nb\n" gives a, b and an
    // empty entry. Dropping that entry makes last() the final real line.
    if (!r.lines.isEmpty() && r.lines.last().isEmpty()) r.lines.removeLast();
    return r;
}

} // namespace

void TestBootloader::switchedModuleLeavesListsAndNetwork()
{
    t_n730_eth_svc_browse_hnd b = nullptr;
    QCOMPARE(N730_EthSvcBrowseStart(&b, 0), 0);
    // The module is first seen on the network, and its record is made while it still answers
    // there.
    QCOMPARE(nextEvent(b).type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    t_m730_devrec ethRec;
    QCOMPARE(N730_MakeDevRecordByIpAddr(&ethRec, kLoopback, 0, 5000), 0);

    QCOMPARE(usbCount(), 1);
    t_m730_hnd h = openUsb();
    QVERIFY(h);
    // The switch is followed by the normal close and free.
    QCOMPARE(N730_SwitchToBootloader(h), 0);
    QCOMPARE(M730_Close(h), 0);
    M730_Free(h);

    // In the bootloader the module leaves the USB list and browsing reports its removal. Address
    // lookup fails with a network error, and the earlier record opens only with the bootloader
    // error.
    QCOMPARE(usbCount(), 0);
    QCOMPARE(nextEvent(b).type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_REMOVE));
    t_m730_devrec rec;
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, kLoopback, 0, 1000), int(M730_ERR_NETWORK));
    int r = 0;
    QVERIFY(!openRecord(ethRec, &r));
    QCOMPARE(r, int(M730_ERR_BOOTLOADER));
    // The other models are untouched.
    unsigned cnt = 0;
    // The R36 list still holds its one module.
    QCOMPARE(R36_UsbGetDevRecordsList(nullptr, 0, 0, &cnt), 1);

    // The loader finds it in the shared state.
    m730simstate::StateFile f;
    m730simstate::State st;
    QVERIFY(f.load(st));
    const m730simstate::ModuleState *m = st.find("N730", kSerial);
    // The switch is written to the shared state together with the USB flag and the module's
    // address, which is what the loader reads.
    QVERIFY(m && m->bootloader && m->boot_usb);
    QCOMPARE(m->boot_ip, kLoopback);
    // A second library instance (the next start) still sees it in the bootloader.
    QCOMPARE(m730sim_reset(nullptr), 0);
    QCOMPARE(usbCount(), 0);
    N730_EthSvcBrowseStop(b);
}

void TestBootloader::loaderReturnsModuleWithNewFirmware_data()
{
    QTest::addColumn<bool>("usb");
    QTest::newRow("usb") << true;
    QTest::newRow("tftp") << false;
}

void TestBootloader::loaderReturnsModuleWithNewFirmware()
{
    QFETCH(bool, usb);
    t_n730_eth_svc_browse_hnd b = nullptr;
    QCOMPARE(N730_EthSvcBrowseStart(&b, 0), 0);
    QCOMPARE(nextEvent(b).type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));

    t_m730_hnd h = nullptr;
    if (usb) {
        h = openUsb();
    } else {
        t_m730_devrec rec;
        QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, kLoopback, 0, 5000), 0);
        h = openRecord(rec);
    }
    QVERIFY(h);
    t_m730_info info;
    QCOMPARE(M730_GetDevInfo(h, &info), 0);
    // Version before the update, to compare with the one after.
    QCOMPARE(info.mcu_firmware_ver, 0x01030200u);
    uint32_t ip = 0;
    // The address is read while the handle is open, because the tftp arguments need it after the
    // switch.
    QCOMPARE(N730_GetIpAddr(h, &ip), 0);

    // The argument list as the application builds it.
    const QByteArray header = "M730FW N730 1.4.2\n";
    // The header is 18 bytes and the payload 100000, so the loader must report a full_size of
    // 100018.
    const QString fw = firmware(header, 100000);
    QStringList args{"--output-fmt=dsv", QString("--serial=") + kSerial};
    if (usb) args << "usb";
    else args << "--tftp-ip-addr=" + QString::fromStdString(m730simstate::ipToString(ip)) << "tftp";
    args << "-r" << "--recovery" << "--hash" << "--con-time=5000" << "--devname=N730" << fw;
    QCOMPARE(N730_SwitchToBootloader(h), 0);
    M730_Close(h);
    M730_Free(h);
    // The loader runs only after the removal is seen, so it starts with the module already in the
    // bootloader.
    QCOMPARE(nextEvent(b).type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_REMOVE));

    LoaderRun r = runLoader(args);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.lines.isEmpty());
    QCOMPARE(r.lines.first(), QByteArray("check_params:start"));
    QCOMPARE(r.lines.last(), QByteArray("start_app:start"));
    const QByteArray fullSize = QByteArray::number(header.size() + 100000);
    // Progress must reach the whole file: cpl_size and full_size both equal the header size plus
    // the payload.
    QVERIFY(r.lines.contains("write_firmware:progress:cpl_size=" + fullSize + ":full_size=" + fullSize));
    for (const QByteArray &l : r.lines) QVERIFY2(!l.contains(":error"), l.constData());

    // The module is back on USB with the new version, and browsing adds it again under its old
    // instance name.
    QCOMPARE(usbCount(), 1);
    h = openUsb();
    QVERIFY(h);
    QCOMPARE(M730_GetDevInfo(h, &info), 0);
    QCOMPARE(info.mcu_firmware_ver, 0x01040200u);
    M730_Free(h);
    Event back = nextEvent(b);
    QCOMPARE(back.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    QCOMPARE(instanceOf(back.rec), std::string(kInstance));
    N730_EthSvcBrowseStop(b);
}

void TestBootloader::failedLoaderLeavesModuleInBootloader()
{
    t_m730_hnd h = openUsb();
    QCOMPARE(N730_SwitchToBootloader(h), 0);
    M730_Free(h);
    const QStringList args{"--output-fmt=dsv", QString("--serial=") + kSerial, "usb", "-r", "--recovery",
                           "--hash", "--con-time=5000", "--devname=N730",
                           firmware("M730FW N730 9.9.9\n", 20000)};
    // The scenario makes the write stage fail with a device error, so the loader exits with 1 and
    // its last line names that stage and code.
    LoaderRun r = runLoader(args, "error,stage=write_firmware,at=50,code=-1005,type=device");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines.last(), QByteArray("write_firmware:error:err_type=device:err_code=-1005"));
    QCOMPARE(usbCount(), 0);
    // A loader that crashes also leaves the module in the bootloader.
    r = runLoader(args, "crash,at=20");
    QCOMPARE(r.status, QProcess::CrashExit);
    QCOMPARE(usbCount(), 0);
    // A good run afterwards recovers it.
    r = runLoader(args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(usbCount(), 1);
}

void TestBootloader::benchFileServesLibraryAndLoader()
{
    // One Ethernet module, plus a tarvo section whose scenario makes the boot-version check fail.
    const QByteArray bench = "[n]\nmodel=N730\nvariant=Eth\nserial=N7300117\nip=10.1.1.5\nmask=255.255.255.0\n\n"
                             "[tarvo]\nscenario = error,stage=check_bootver,code=-1016,type=device\n";
    const QString path = m_dir.path() + "/bench.ini";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bench);
    f.close();
    // The library gets the bench text and the loader gets the file path; both must describe the
    // same module.
    resetBench(bench.constData());
    QCOMPARE(m730sim_module_count(), 1);
    t_m730_devrec rec;
    QCOMPARE(N730_MakeDevRecordByIpAddr(&rec, 0x0A010105, 0, 5000), 0);
    t_m730_hnd h = openRecord(rec);
    QVERIFY(h);
    QCOMPARE(N730_SwitchToBootloader(h), 0);
    M730_Free(h);
    // No scenario is set in the environment, so the failure can only come from the file's tarvo
    // section.
    LoaderRun r = runLoader({"--output-fmt=dsv", "--serial=N7300117", "--tftp-ip-addr=10.1.1.5", "tftp",
                             "--con-time=5000", "--devname=N730", firmware("M730FW N730 2.0.0\n", 10)},
                            QByteArray(), path);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines.last(), QByteArray("check_bootver:error:err_type=device:err_code=-1016"));
}

void TestBootloader::switchRefusals()
{
    // P730 boards have no loader of this kind.
    unsigned cnt = 0;
    t_m730_devrec rec;
    // Takes the first P730 record; switching such a module is refused as not implemented.
    QCOMPARE(P730_GetDevRecordsList(&rec, 1, 0, &cnt), 1);
    t_m730_hnd p = openRecord(rec);
    QVERIFY(p);
    QCOMPARE(N730_SwitchToBootloader(p), int(M730_ERR_NOT_IMPLEMENTED));
    M730_Free(p);

    t_m730_hnd h = openUsb();
    m730sim_fault f;
    // One-shot fault: the switch fails with an I/O error, the module stays on USB and no state
    // file is written.
    m730sim_fault_init(&f, "N730_SwitchToBootloader", M730_ERR_IO);
    f.count = 1;
    QVERIFY(m730sim_fault_add(&f) > 0);
    QCOMPARE(N730_SwitchToBootloader(h), int(M730_ERR_IO));
    QCOMPARE(usbCount(), 1);
    QVERIFY(!QFile::exists(statePath()));
    QCOMPARE(M730_Close(h), 0);
    // After the close the handle still exists but is no longer open, which the switch reports.
    QCOMPARE(N730_SwitchToBootloader(h), int(M730_ERR_DEVICE_NOT_OPENED));
    M730_Free(h);
}

QTEST_GUILESS_MAIN(TestBootloader)
#include "tst_Bootloader.moc"

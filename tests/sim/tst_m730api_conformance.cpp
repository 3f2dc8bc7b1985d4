// Conformance of the module API stand-in: records and lists, error texts,
// refusal of bad handles and arguments, configuration limits per model.
#include "simtest.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstddef>
#include <functional>
#include <set>

using namespace simtest;

namespace {
using ListFn = int (*)(t_m730_devrec *, unsigned, unsigned, unsigned *);

// Five-module bench that init loads before every test: two N730 modules that differ in variant,
// one R36, and two P730 modules. The first letter of each serial is how configurationLimits picks
// the list function. The rows and checks for P-E depend on its pullup_impl and out_divider being
// 0.
const char *kBench = R"(
[a]
model = N730
variant = DspEthDac
serial = N-A
[b]
model = N730
variant = Usb
serial = N-B
[c]
model = R36
variant = UsbDac
serial = R-C
[d]
model = P730
variant = DspGalDac
serial = P-D
[e]
model = P730
variant = Base
serial = P-E
pullup_impl = 0
out_divider = 0
)";
} // namespace

// Qt runs these private slots in declaration order, with init before each one. The module state
// therefore starts from kBench in every test, unless a test resets it itself.
class TstM730ApiConformance : public QObject
{
    Q_OBJECT

private slots:
    // A nonzero result means the bench text was refused, and every later expectation about serials
    // and counts would then be meaningless.
    void init() { QCOMPARE(m730sim_reset(kBench), 0); }

    // Any change to the size of t_m730_devrec, or to the order or width of its leading fields,
    // fails here. For example, serial runs from offset 32 to location at 64, which gives it 32
    // bytes.
    void recordLayout()
    {
        QCOMPARE(sizeof(t_m730_devrec), size_t(272));
        QCOMPARE(offsetof(t_m730_devrec, devname), size_t(0));
        QCOMPARE(offsetof(t_m730_devrec, serial), size_t(32));
        QCOMPARE(offsetof(t_m730_devrec, location), size_t(64));
        QCOMPARE(offsetof(t_m730_devrec, iface), size_t(128));
    }

    // The fn column indexes the fns array in listProtocol: 0 is N730, 1 is R36 and 2 is P730. The
    // serials are listed in the order the kBench sections declare them.
    void listProtocol_data()
    {
        QTest::addColumn<int>("fn");
        QTest::addColumn<QString>("devname");
        QTest::addColumn<int>("iface");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("N730") << 0 << "N730" << M730_IFACE_USB << QStringList{"N-A", "N-B"};
        QTest::newRow("R36") << 1 << "R36" << M730_IFACE_USB << QStringList{"R-C"};
        QTest::newRow("P730") << 2 << "P730" << M730_IFACE_PCI << QStringList{"P-D", "P-E"};
    }

    // Checks both calling forms: with a null buffer the call reports the count, and with a buffer
    // it fills records and returns how many it wrote.
    void listProtocol()
    {
        static const ListFn fns[] = {N730_UsbGetDevRecordsList, R36_UsbGetDevRecordsList,
                                     P730_GetDevRecordsList};
        QFETCH(int, fn);
        QFETCH(QString, devname);
        QFETCH(int, iface);
        QFETCH(QStringList, serials);
        ListFn list = fns[fn];
        // Starts at 99 so the check below proves the count-only call overwrote it rather than
        // leaving a value that happened to match.
        unsigned cnt = 99;
        QCOMPARE(list(nullptr, 0, 0, &cnt), serials.size());
        QCOMPARE(int(cnt), serials.size());
        // One slot more than needed, so the call is shown to return the real count and not the
        // capacity it was given.
        std::vector<t_m730_devrec> recs(cnt + 1);
        QCOMPARE(list(recs.data(), cnt + 1, 0, nullptr), serials.size());
        // Records must come back in bench order with the model name, the interface for that model
        // family and a non-empty location.
        for (int i = 0; i < serials.size(); i++) {
            QCOMPARE(QString(recs[i].devname), devname);
            QCOMPARE(QString(recs[i].serial), serials[i]);
            QCOMPARE(int(recs[i].iface), iface);
            QVERIFY(recs[i].location[0] != 0);
        }
        // With capacity 1 the call writes one record and returns 1, even though two may exist.
        QCOMPARE(list(recs.data(), 1, 0, nullptr), 1);
        // With neither a buffer nor a count pointer there is nowhere to put a result, whatever
        // capacity is passed.
        QCOMPARE(list(nullptr, 0, 0, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(list(nullptr, 3, 0, nullptr), int(M730_ERR_NULL_POINTER));

        // A copy is an independent value: releasing it leaves the original usable.
        t_m730_devrec copy = recs[0];
        // Releasing the copy must not affect recs[0], which the open below still uses.
        QCOMPARE(M730_FreeDevRecordList(&copy, 1), 0);
        t_m730_hnd h = M730_Create();
        QCOMPARE(M730_OpenByDevRecord(h, &recs[0]), 0);
        QCOMPARE(M730_Free(h), 0);
    }

    // The count and the read are separate calls, so the module set can change between them. The
    // caller must then trust the read's return value and not the earlier count.
    void listShrinksBetweenCountAndRead()
    {
        unsigned cnt = 0;
        QCOMPARE(P730_GetDevRecordsList(nullptr, 0, 0, &cnt), 2);
        // Only the next read is affected: it returns 1 record where the count said 2, and the read
        // after it is back to 2.
        QCOMPARE(m730sim_list_shrink_next("P730_GetDevRecordsList", 1), 0);
        std::vector<t_m730_devrec> recs(cnt);
        QCOMPARE(P730_GetDevRecordsList(recs.data(), cnt, 0, nullptr), 1);
        QCOMPARE(P730_GetDevRecordsList(recs.data(), cnt, 0, nullptr), 2);

        // Unplugged modules leave the list and their open handles fail.
        t_m730_hnd h = openBy(P730_GetDevRecordsList, "P-E");
        QVERIFY(h);
        // Removing P-E takes it out of the list at once, and the handle that was already open
        // reports the device as disconnected instead of going on as if nothing happened.
        QCOMPARE(m730sim_module_remove(m730sim_module_find("P-E")), 0);
        QCOMPARE(P730_GetDevRecordsList(nullptr, 0, 0, &cnt), 1);
        uint32_t s;
        QCOMPARE(M730_GetEnabledStreams(h, &s), int(M730_ERR_DEVICE_DISCONNECTED));
        // Freeing a handle whose module was removed is still needed to release it; the result is
        // not checked.
        M730_Free(h);

        // module_add returns a positive id on success. The new R36 module joins R-C, so the R36
        // list grows from 1 to 2.
        int id = m730sim_module_add("model = R36\nserial = R-NEW\nvariant = Usb\n");
        QVERIFY(id > 0);
        QCOMPARE(R36_UsbGetDevRecordsList(nullptr, 0, 0, &cnt), 2);
    }

    // The loader and the library share the state file: a module in
    // bootloader mode is neither listed nor opened.
    void bootloaderModulesAreHidden()
    {
        QTemporaryDir dir;
        // An existing M730SIM_STATE is kept. The temporary directory only provides a path when
        // none is set, and that path is deleted when dir goes out of scope.
        if (qgetenv("M730SIM_STATE").isEmpty())
            qputenv("M730SIM_STATE", dir.filePath("state").toLocal8Bit());
        const QByteArray path = qgetenv("M730SIM_STATE");
        t_m730_devrec rec;
        // The record is fetched before the state file marks N-A, because afterwards the list would
        // no longer contain it.
        QVERIFY(findRecord(N730_UsbGetDevRecordsList, "N-A", &rec));
        QFile f(QString::fromLocal8Bit(path));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The section header names the module by model and serial. With bootloader=1, N730 listing
        // drops from 2 to 1 and the open is refused.
        f.write("# state\n[N730 N-A]\nbootloader=1\n");
        f.close();
        unsigned cnt = 0;
        QCOMPARE(N730_UsbGetDevRecordsList(nullptr, 0, 0, &cnt), 1);
        t_m730_hnd h = M730_Create();
        QCOMPARE(M730_OpenByDevRecord(h, &rec), int(M730_ERR_BOOTLOADER));
        // Once the file is gone, listing and opening return to normal with the same record and
        // handle. This means the state is consulted again on each call, not cached from the first
        // read.
        QVERIFY(f.remove());
        QCOMPARE(N730_UsbGetDevRecordsList(nullptr, 0, 0, &cnt), 2);
        QCOMPARE(M730_OpenByDevRecord(h, &rec), 0);
        M730_Free(h);
    }

    // Passing nullptr to m730sim_reset, with M730SIM_BENCH unset, loads the built-in bench: three
    // modules, one per model. Each model's devflags are then compared with the flags expected for
    // the default variant.
    void defaultBench()
    {
        QCOMPARE(m730sim_reset(nullptr), 0);
        QCOMPARE(m730sim_module_count(), 3);
        struct Want { ListFn fn; const char *name; uint32_t flags; };
        const Want wants[] = {{N730_UsbGetDevRecordsList, "N730", 0x307},
                              {R36_UsbGetDevRecordsList, "R36", 0x103},
                              {P730_GetDevRecordsList, "P730", 0x407}};
        for (const Want &w : wants) {
            unsigned cnt = 0;
            QCOMPARE(w.fn(nullptr, 0, 0, &cnt), 1);
            // openBy without a serial is expected to open the only listed module of that model.
            t_m730_hnd h = openBy(w.fn);
            QVERIFY2(h, w.name);
            t_m730_info info;
            QCOMPARE(M730_GetDevInfo(h, &info), 0);
            QCOMPARE(info.devflags, w.flags);
            M730_Free(h);
        }
    }

    // Each text in the list must be refused as a whole. Invalid settings are caught when the bench
    // is loaded, not later when a module is opened or used.
    void benchTextIsValidated()
    {
        // The accepted text further on shows the forms these entries break: sine with three
        // arguments, expressions joined only by +, and a fault rule with a code and options. The
        // serial entry is 34 characters, more than the 32-byte serial field holds. The last entry
        // has no section header.
        const char *bad[] = {
            "[m]\nserial = X\n",                                    // no model
            "[m]\nmodel = N730\n",                                  // no serial
            "[m]\nmodel = X730\nserial = X\n",
            "[m]\nmodel = N730\nserial = X\ncolour = red\n",
            "[m]\nmodel = N730\nserial = X\nch1 = sine(1000)\n",
            "[m]\nmodel = N730\nserial = X\nch33 = dc(1)\n",
            "[m]\nmodel = N730\nserial = X\nch1 = dc(1) - dc(2)\n",
            "[m]\nmodel = P730\nserial = X\nvariant = DspEthDac\n",
            "[m]\nmodel = N730\nserial = X\nloop_dac1 = 33\n",
            "[m]\nmodel = N730\nserial = X\nfault = M730_Recv\n",
            "[m]\nmodel = N730\nserial = X\nip = 1.2.3\n",
            "[m]\nmodel = N730\nserial = 0123456789012345678901234567890123\n",
            "model = N730\n",
        };
        for (const char *b : bad)
            QVERIFY2(m730sim_reset(b) == M730_ERR_INVALID_PARAMETER, b);
        // module_add rejects the same faults, returning a negative value where success gives a
        // positive id.
        QVERIFY(m730sim_module_add("model = N730\n") < 0);
        // The fault rule lets one M730_Configure call succeed (after_calls=1) and then fails
        // exactly one (count=1) with -9. That gives the sequence 0, -9, 0 checked below.
        QCOMPARE(m730sim_reset("[bench]\n[m]\nmodel = N730\nserial = X\n"
                               "ch1 = sine(1000, 1, 90) + dc(0.5) + ramp(10, 1) + noise(0.01)\n"
                               "fault = M730_Configure, -9, after_calls=1, count=1\n"), 0);
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "X");
        QVERIFY(h);
        QCOMPARE(M730_Configure(h, 0), 0);
        QCOMPARE(M730_Configure(h, 0), -9);
        QCOMPARE(M730_Configure(h, 0), 0);
        M730_Free(h);
    }

    // M730SIM_BENCH names a bench file that reset(nullptr) reads in place of the built-in bench.
    // The variable is cleared at the end so later tests get the built-in bench again.
    void benchFileFromTheEnvironment()
    {
        QTemporaryDir dir;
        QString path = dir.filePath("bench.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[only]\nmodel = R36\nserial = FROM-FILE\n");
        f.close();
        qputenv("M730SIM_BENCH", path.toLocal8Bit());
        QCOMPARE(m730sim_reset(nullptr), 0);
        QCOMPARE(m730sim_module_count(), 1);
        QVERIFY(m730sim_module_find("FROM-FILE") > 0);
        // A broken file falls back to the built-in bench.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // R37 is not a known model and the section has no serial. Reset still returns 0 and loads
        // the three built-in modules rather than failing.
        f.write("[only]\nmodel = R37\n");
        f.close();
        QCOMPARE(m730sim_reset(nullptr), 0);
        QCOMPARE(m730sim_module_count(), 3);
        qunsetenv("M730SIM_BENCH");
    }

    void errorTexts()
    {
        std::set<std::string> seen;
        // Codes count down from 0 to M730_ERR_INVALID_DEVICE, so that constant is taken to be the
        // most negative code. Every code in between must have its own non-empty, distinct text.
        for (int code = 0; code >= M730_ERR_INVALID_DEVICE; code--) {
            const char *t = M730_GetErrorString(code);
            QVERIFY(t && *t);
            QVERIFY2(strcmp(t, "Unknown error") != 0, qPrintable(QString::number(code)));
            // std::set::insert reports false for a text already seen, so two codes sharing one
            // message fail here, named by that message.
            QVERIFY2(seen.insert(t).second, t);
        }
        QCOMPARE(QString(M730_GetErrorString(M730_ERR_NOT_IMPLEMENTED)), QString("Function not implemented"));
        QCOMPARE(QString(M730_GetErrorString(M730_ERR_INVALID_DEVICE)), QString("Invalid device"));
        QCOMPARE(QString(M730_GetErrorString(M730_ERR_WRONG_PASSWORD)), QString("Wrong password"));
        // Codes outside the range, such as -29 below it or 7 above 0, get the generic text rather
        // than a null pointer.
        QCOMPARE(QString(M730_GetErrorString(-29)), QString("Unknown error"));
        QCOMPARE(QString(M730_GetErrorString(7)), QString("Unknown error"));
    }

    // Every call that takes a handle must check it first. Null, freed and never-issued values
    // count as invalid handles, while a handle that was created but never opened reports not
    // opened.
    void badAndClosedHandles()
    {
        // Buffers and values are sized so that the other arguments are acceptable, which makes the
        // handle the only thing that can decide the result.
        uint32_t w[4] = {0}, u = 0;
        double d[4] = {0}, f1 = 1e6, f2 = 1e6;
        unsigned cnt = 4;
        t_m730_info info;
        const std::vector<std::pair<const char *, std::function<int(t_m730_hnd)>>> calls = {
            {"GetDevInfo", [&](t_m730_hnd h) { return M730_GetDevInfo(h, &info); }},
            {"SetMode", [&](t_m730_hnd h) { return M730_SetMode(h, 0); }},
            {"BfLoadFirmware", [&](t_m730_hnd h) { return M730_BfLoadFirmware(h, "x"); }},
            {"SetLChannel", [&](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 0, 1); }},
            {"SetLChannelCount", [&](t_m730_hnd h) { return M730_SetLChannelCount(h, 1); }},
            {"SetSyncMode", [&](t_m730_hnd h) { return M730_SetSyncMode(h, 0); }},
            {"SetSyncStartMode", [&](t_m730_hnd h) { return M730_SetSyncStartMode(h, 0); }},
            {"SetRefFreq", [&](t_m730_hnd h) { return M730_SetRefFreq(h, M730_REF_FREQ_2000KHZ); }},
            {"SetExtRefFreqValue", [&](t_m730_hnd h) { return M730_SetExtRefFreqValue(h, 0); }},
            {"SetAdcFreq", [&](t_m730_hnd h) { return M730_SetAdcFreq(h, &f1, &f2); }},
            {"SetAdcSyncStartValue", [&](t_m730_hnd h) { return M730_SetAdcSyncStartValue(h, 0, 0, 0, 0); }},
            {"SetDigInPullup", [&](t_m730_hnd h) { return M730_SetDigInPullup(h, 0); }},
            {"SetOutFreq", [&](t_m730_hnd h) { return M730_SetOutFreq(h, &f1); }},
            {"Configure", [&](t_m730_hnd h) { return M730_Configure(h, 0); }},
            {"CheckFeature", [&](t_m730_hnd h) { return M730_CheckFeature(h, 1); }},
            {"StreamsEnable", [&](t_m730_hnd h) { return M730_StreamsEnable(h, 1); }},
            {"StreamsDisable", [&](t_m730_hnd h) { return M730_StreamsDisable(h, 1); }},
            {"GetEnabledStreams", [&](t_m730_hnd h) { return M730_GetEnabledStreams(h, &u); }},
            {"StreamsStart", [&](t_m730_hnd h) { return M730_StreamsStart(h); }},
            {"StreamsStop", [&](t_m730_hnd h) { return M730_StreamsStop(h); }},
            {"IsRunning", [&](t_m730_hnd h) { return M730_IsRunning(h); }},
            {"Recv", [&](t_m730_hnd h) { return M730_Recv(h, w, 4, 0); }},
            {"Send", [&](t_m730_hnd h) { return M730_Send(h, w, 4, 0); }},
            {"ProcessAdcData", [&](t_m730_hnd h) { return M730_ProcessAdcData(h, w, d, &cnt, 1); }},
            {"PrepareData", [&](t_m730_hnd h) { return M730_PrepareData(h, d, d, w, 1, 3, w); }},
            {"OutGetStatusFlags", [&](t_m730_hnd h) { return M730_OutGetStatusFlags(h, &u); }},
            {"OutCycleLoadStart", [&](t_m730_hnd h) { return M730_OutCycleLoadStart(h, 2); }},
            {"OutCycleSetup", [&](t_m730_hnd h) { return M730_OutCycleSetup(h, 0); }},
            {"OutCycleStop", [&](t_m730_hnd h) { return M730_OutCycleStop(h, 0); }},
            {"AsyncInDig", [&](t_m730_hnd h) { return M730_AsyncInDig(h, &u); }},
            {"AsyncOutDac", [&](t_m730_hnd h) { return M730_AsyncOutDac(h, 0, 0, 3); }},
            {"AsyncOutDig", [&](t_m730_hnd h) { return M730_AsyncOutDig(h, 0, 0); }},
            {"GetIpAddr", [&](t_m730_hnd h) { return N730_GetIpAddr(h, &u); }},
        };
        t_m730_hnd freed = M730_Create();
        QCOMPARE(M730_Free(freed), 0);
        t_m730_hnd closed = M730_Create();
        // An integer value that M730_Create never returned, so it must be recognised as foreign
        // without being used as a real handle.
        t_m730_hnd forged = reinterpret_cast<t_m730_hnd>(uintptr_t(0x1234));
        for (const auto &c : calls) {
            QVERIFY2(c.second(nullptr) == M730_ERR_INVALID_HANDLE, c.first);
            QVERIFY2(c.second(freed) == M730_ERR_INVALID_HANDLE, c.first);
            QVERIFY2(c.second(forged) == M730_ERR_INVALID_HANDLE, c.first);
            QVERIFY2(c.second(closed) == M730_ERR_DEVICE_NOT_OPENED, c.first);
        }
        // Closing a handle that was never opened succeeds. The handle stays valid and can still be
        // freed, but freeing one twice is reported as an invalid handle.
        QCOMPARE(M730_Close(closed), 0);
        QCOMPARE(M730_Free(nullptr), int(M730_ERR_INVALID_HANDLE));
        QCOMPARE(M730_Free(freed), int(M730_ERR_INVALID_HANDLE));
        QCOMPARE(M730_Close(freed), int(M730_ERR_INVALID_HANDLE));
        QCOMPARE(M730_Free(closed), 0);
    }

    // An open N-A handle shows that null output or input pointers are refused with the
    // null-pointer code even when the handle itself is fine.
    void nullPointersAndBadRecords()
    {
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "N-A");
        QVERIFY(h);
        double f = 1e6;
        unsigned cnt = 1;
        uint32_t w = 0;
        QCOMPARE(M730_GetDevInfo(h, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_SetAdcFreq(h, nullptr, &f), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_SetAdcFreq(h, &f, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_SetOutFreq(h, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_BfLoadFirmware(h, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_GetEnabledStreams(h, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_Recv(h, nullptr, 10, 0), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_Send(h, nullptr, 10, 0), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_ProcessAdcData(h, &w, nullptr, &cnt, 1), int(M730_ERR_NULL_POINTER));
        // Null samples are refused whether the count pointer is valid or also null.
        QCOMPARE(M730_ProcessAdcData(h, &w, nullptr, nullptr, 1), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_OutGetStatusFlags(h, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_AsyncInDig(h, nullptr), int(M730_ERR_NULL_POINTER));
        // Enables DAC1 on N-A first, so the PrepareData call below has a DAC stream to prepare for
        // and only its null buffers are at fault.
        QCOMPARE(M730_StreamsEnable(h, M730_STREAM_DAC1), 0);
        QCOMPARE(M730_PrepareData(h, nullptr, nullptr, nullptr, 1, 3, &w), int(M730_ERR_NULL_POINTER));
        // The calculation functions take no handle, yet they apply the same null-pointer rule to
        // their required in-out values.
        QCOMPARE(M730_CalcAdcFreq(2e6, 1, nullptr, nullptr, nullptr, nullptr), int(M730_ERR_NULL_POINTER));
        QCOMPARE(M730_CalcOutFreq(2e6, nullptr, nullptr), int(M730_ERR_NULL_POINTER));
        // Opening on a handle that is already open, with a null record, is refused on the pointer
        // before anything else.
        QCOMPARE(M730_OpenByDevRecord(h, nullptr), int(M730_ERR_NULL_POINTER));

        t_m730_devrec rec;
        QVERIFY(findRecord(N730_UsbGetDevRecordsList, "N-A", &rec));
        t_m730_devrec bad = rec;
        strcpy(bad.serial, "nobody");
        // A record is matched on more than its model. A serial that no module has is not found.
        QCOMPARE(M730_OpenByDevRecord(h, &bad), int(M730_ERR_DEVICE_NOT_FOUND));
        bad = rec;
        // The right serial with the wrong interface is also not found, so the interface is part of
        // the match.
        bad.iface = M730_IFACE_PCI;
        QCOMPARE(M730_OpenByDevRecord(h, &bad), int(M730_ERR_DEVICE_NOT_FOUND));
        M730_Free(h);
    }

    // The column layout follows listProtocol_data. The mcu column says whether mcu_firmware_ver is
    // expected to be nonzero, which is false only for P730.
    void deviceInfo_data()
    {
        QTest::addColumn<int>("fn");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<uint>("devflags");
        QTest::addColumn<bool>("mcu");
        QTest::newRow("N730") << 0 << "N-A" << 0x307u << true;
        QTest::newRow("N730 Usb") << 0 << "N-B" << 0x102u << true;
        QTest::newRow("R36") << 1 << "R-C" << 0x103u << true;
        QTest::newRow("P730") << 2 << "P-D" << 0x407u << false;
    }

    void deviceInfo()
    {
        static const ListFn fns[] = {N730_UsbGetDevRecordsList, R36_UsbGetDevRecordsList,
                                     P730_GetDevRecordsList};
        QFETCH(int, fn);
        QFETCH(QString, serial);
        QFETCH(uint, devflags);
        QFETCH(bool, mcu);
        t_m730_hnd h = openBy(fns[fn], serial.toStdString());
        QVERIFY(h);
        t_m730_info info;
        QCOMPARE(M730_GetDevInfo(h, &info), 0);
        QCOMPARE(QString(info.serial), serial);
        QCOMPARE(uint(info.devflags), devflags);
        QCOMPARE(info.mcu_firmware_ver != 0, mcu);
        // CheckFeature answers 0 for a feature the module has and M730_ANSWER_NO for one it lacks,
        // including an unknown feature number such as 77.
        QCOMPARE(M730_CheckFeature(h, M730_FEATURE_OUT_FREQ_DIV), 0);
        QCOMPARE(M730_CheckFeature(h, 77), M730_ANSWER_NO);
        M730_Free(h);
    }

    // Each row opens the module named by serial, makes one call and compares the exact return
    // code. This pins per-model limits such as R36 accepting range 3 but not 4, where N730 accepts
    // up to 5.
    void configurationLimits()
    {
        struct Row {
            const char *serial;
            const char *what;
            std::function<int(t_m730_hnd)> call;
            int expect;
        };
        // Shared by the frequency rows through reference capture, because SetAdcFreq writes the
        // realised values back through these pointers.
        double a, b;
        const std::vector<Row> rows = {
            {"N-A", "range 5", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 5, 1); }, 0},
            {"N-A", "range 6", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 6, 1); }, -1},
            {"R-C", "R36 range 3", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 3, 1); }, 0},
            {"R-C", "R36 range 4", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 4, 1); }, -1},
            {"N-A", "diff ch 15", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 15, 1, 0, 1); }, 0},
            {"N-A", "diff ch 16", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 16, 1, 0, 1); }, -1},
            {"N-A", "zero ch 31", [](t_m730_hnd h) { return M730_SetLChannel(h, 31, 31, 2, 0, 1); }, 0},
            {"N-A", "mode 3", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 3, 0, 1); }, -1},
            {"N-A", "avg 0", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 0, 0); }, 0},
            {"N-A", "avg 128", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 0, 128); }, 0},
            {"N-A", "avg 129", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 0, 0, 0, 129); }, -1},
            {"N-A", "lch 32", [](t_m730_hnd h) { return M730_SetLChannel(h, 32, 0, 0, 0, 1); }, -1},
            {"N-A", "ch 32", [](t_m730_hnd h) { return M730_SetLChannel(h, 0, 32, 0, 0, 1); }, -1},
            {"N-A", "count 0", [](t_m730_hnd h) { return M730_SetLChannelCount(h, 0); }, 0},
            {"N-A", "count 33", [](t_m730_hnd h) { return M730_SetLChannelCount(h, 33); }, -1},
            {"N-A", "sync master", [](t_m730_hnd h) { return M730_SetSyncMode(h, 1); }, 0},
            {"N-A", "sync 4", [](t_m730_hnd h) { return M730_SetSyncMode(h, 4); }, -1},
            {"N-A", "sync 8", [](t_m730_hnd h) { return M730_SetSyncMode(h, 8); }, -1},
            {"R-C", "R36 sync master", [](t_m730_hnd h) { return M730_SetSyncMode(h, 1); }, -1},
            {"R-C", "R36 sync 7", [](t_m730_hnd h) { return M730_SetSyncMode(h, 7); }, 0},
            {"R-C", "R36 sync 8", [](t_m730_hnd h) { return M730_SetSyncMode(h, 8); }, -1},
            {"R-C", "R36 start 8", [](t_m730_hnd h) { return M730_SetSyncStartMode(h, 8); }, 0},
            {"R-C", "R36 start 11", [](t_m730_hnd h) { return M730_SetSyncStartMode(h, 11); }, 0},
            {"R-C", "R36 start 12", [](t_m730_hnd h) { return M730_SetSyncStartMode(h, 12); }, -1},
            {"N-A", "start 8", [](t_m730_hnd h) { return M730_SetSyncStartMode(h, 8); }, -1},
            {"P-D", "start 6", [](t_m730_hnd h) { return M730_SetSyncStartMode(h, 6); }, 0},
            {"N-A", "ref 1.5 MHz", [](t_m730_hnd h) { return M730_SetRefFreq(h, 1500000); }, 0},
            {"N-A", "ref 48 MHz", [](t_m730_hnd h) { return M730_SetRefFreq(h, 48000000); }, -1},
            {"N-A", "ref 1 MHz", [](t_m730_hnd h) { return M730_SetRefFreq(h, 1000000); }, -1},
            {"R-C", "R36 ref 48 MHz", [](t_m730_hnd h) { return M730_SetRefFreq(h, 48000000); }, 0},
            {"R-C", "R36 ref 1 MHz", [](t_m730_hnd h) { return M730_SetRefFreq(h, 1000000); }, -1},
            {"N-A", "ext 2 MHz", [](t_m730_hnd h) { return M730_SetExtRefFreqValue(h, 2e6); }, 0},
            {"N-A", "ext above", [](t_m730_hnd h) { return M730_SetExtRefFreqValue(h, 2000001); }, -1},
            {"N-A", "ext negative", [](t_m730_hnd h) { return M730_SetExtRefFreqValue(h, -1); }, -1},
            {"N-A", "ext NaN", [](t_m730_hnd h) { return M730_SetExtRefFreqValue(h, NAN); }, -1},
            {"N-A", "adc 2 MHz", [&](t_m730_hnd h) { a = 2e6; b = 2e6; return M730_SetAdcFreq(h, &a, &b); }, 0},
            {"N-A", "adc 0", [&](t_m730_hnd h) { a = 0; b = 1; return M730_SetAdcFreq(h, &a, &b); }, -1},
            {"R-C", "R36 adc 1 MHz", [&](t_m730_hnd h) { a = 1e6; b = 1e6; return M730_SetAdcFreq(h, &a, &b); }, 0},
            {"R-C", "R36 adc 2 MHz", [&](t_m730_hnd h) { a = 2e6; b = 2e6; return M730_SetAdcFreq(h, &a, &b); }, -1},
            {"N-A", "adc with avg 4",
             [&](t_m730_hnd h) {
                 // The averaging setting changes what SetAdcFreq accepts: with avg 4, 1 MHz is
                 // refused while 500 kHz in the next row is accepted.
                 M730_SetLChannel(h, 0, 0, 0, 0, 4);
                 a = 1e6; b = 1e6;
                 return M730_SetAdcFreq(h, &a, &b);
             }, -1},
            {"N-A", "adc 500 kHz with avg 4",
             [&](t_m730_hnd h) {
                 M730_SetLChannel(h, 0, 0, 0, 0, 4);
                 a = 5e5; b = 5e5;
                 return M730_SetAdcFreq(h, &a, &b);
             }, 0},
            {"N-A", "sync value 10", [](t_m730_hnd h) { return M730_SetAdcSyncStartValue(h, 31, 2, 5, 10); }, 0},
            {"N-A", "sync value 10.5", [](t_m730_hnd h) { return M730_SetAdcSyncStartValue(h, 0, 0, 0, 10.5); }, -1},
            {"R-C", "R36 sync range 4", [](t_m730_hnd h) { return M730_SetAdcSyncStartValue(h, 0, 0, 4, 0); }, -1},
            {"N-A", "pull-ups all", [](t_m730_hnd h) { return M730_SetDigInPullup(h, 0x3F); }, 0},
            {"N-A", "relay bit", [](t_m730_hnd h) { return M730_SetDigInPullup(h, 0x40); }, -1},
            {"R-C", "R36 relay", [](t_m730_hnd h) { return M730_SetDigInPullup(h, 0x7C); }, 0},
            {"R-C", "R36 DI bits", [](t_m730_hnd h) { return M730_SetDigInPullup(h, 0x01); }, -1},
            {"P-E", "pull-ups not implemented", [](t_m730_hnd h) { return M730_SetDigInPullup(h, 0); }, -18},
            {"N-A", "mode 1", [](t_m730_hnd h) { return M730_SetMode(h, 1); }, -1},
            {"P-E", "no processor", [](t_m730_hnd h) { return M730_BfLoadFirmware(h, "/etc/hostname"); }, M730_ERR_NOT_SUPPORTED},
            {"N-A", "missing firmware", [](t_m730_hnd h) { return M730_BfLoadFirmware(h, "/nonexistent/x.ldr"); }, M730_ERR_FIRMWARE_FILE},
            {"N-A", "empty firmware name", [](t_m730_hnd h) { return M730_BfLoadFirmware(h, ""); }, M730_ERR_FIRMWARE_FILE},
            {"N-A", "configure flags", [](t_m730_hnd h) { return M730_Configure(h, 1); }, -1},
            {"N-B", "no DAC stream", [](t_m730_hnd h) { return M730_StreamsEnable(h, M730_STREAM_DAC1); }, M730_ERR_NOT_SUPPORTED},
            {"N-B", "no DAC async", [](t_m730_hnd h) { return M730_AsyncOutDac(h, 0, 1.0, 3); }, M730_ERR_NOT_SUPPORTED},
            {"N-B", "DOUT without DAC", [](t_m730_hnd h) { return M730_StreamsEnable(h, M730_STREAM_DOUT); }, 0},
            {"N-A", "stream bit 2", [](t_m730_hnd h) { return M730_StreamsEnable(h, 0x2); }, -1},
            {"N-A", "DAC channel 2", [](t_m730_hnd h) { return M730_AsyncOutDac(h, 2, 1.0, 3); }, -1},
        };
        // Resetting before every row keeps one row's state, such as an averaging value or a sync
        // mode, from changing the next row's outcome.
        for (const Row &r : rows) {
            QCOMPARE(m730sim_reset(kBench), 0);
            // Picks the list function from the first letter of the serial: N for N730, R for R36
            // and anything else for P730.
            ListFn list = r.serial[0] == 'N' ? N730_UsbGetDevRecordsList
                        : r.serial[0] == 'R' ? R36_UsbGetDevRecordsList
                                             : P730_GetDevRecordsList;
            t_m730_hnd h = openBy(list, r.serial);
            QVERIFY2(h, r.what);
            int got = r.call(h);
            // On failure the message shows the row name and both codes, because a bare comparison
            // would not say which row broke.
            QVERIFY2(got == r.expect, qPrintable(QString("%1: %2 instead of %3").arg(r.what).arg(got).arg(r.expect)));
            M730_Free(h);
        }
    }

    // Configure commits what the setters stored, which becomes visible in the module state. While
    // streams run, both Configure and a second StreamsStart are refused as busy.
    void configureCommitsAndRefusesWhileRunning()
    {
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "N-A");
        QVERIFY(h);
        // Each channel tuple reads as channel, mode, range and averaging, as the state checks on
        // the second tuple {5, 1, 2, 8} below confirm.
        QCOMPARE(configure(h, {{0, 0, 0, 1}, {5, 1, 2, 8}, {20, 2, 3, 1}}, 200000, 50000), 0);
        m730sim_state st;
        int id = m730sim_module_find("N-A");
        QCOMPARE(m730sim_get_state(id, &st), 0);
        QCOMPARE(st.lch_cnt, 3u);
        QCOMPARE(st.lch[1].ch, 5u);
        QCOMPARE(st.lch[1].mode, 1u);
        QCOMPARE(st.lch[1].range, 2u);
        QCOMPARE(st.lch[1].avg, 8u);
        QCOMPARE(st.adc_freq, 200000.0);
        QCOMPARE(st.frame_freq, 50000.0);

        QTemporaryDir dir;
        QString fw = dir.filePath("fw.ldr");
        QFile f(fw);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("firmware");
        f.close();
        // Any readable file is accepted as firmware here. After the later Configure, the state
        // shows bf_mode 1.
        QCOMPARE(M730_BfLoadFirmware(h, fw.toUtf8().constData()), 0);
        // Nobody reads the ADC: on the manual clock it runs until stopped.
        QCOMPARE(m730sim_set_pacing(id, M730SIM_PACING_MANUAL), 0);
        QCOMPARE(M730_StreamsEnable(h, M730_STREAM_ADC), 0);
        QCOMPARE(M730_StreamsStart(h), 0);
        QCOMPARE(M730_IsRunning(h), 0);
        QCOMPARE(M730_Configure(h, 0), int(M730_ERR_BUSY));
        QCOMPARE(M730_StreamsStart(h), int(M730_ERR_BUSY));
        QCOMPARE(M730_StreamsStop(h), 0);
        QCOMPARE(M730_IsRunning(h), M730_ANSWER_NO);
        // After stopping, the same Configure that was busy succeeds, so the refusal depended only
        // on the running state.
        QCOMPARE(M730_Configure(h, 0), 0);
        QCOMPARE(m730sim_get_state(id, &st), 0);
        QCOMPARE(st.bf_mode, 1);
        M730_Free(h);
        // Freeing an open handle also closes it, which brings the module's open_count back to 0
        // without a separate M730_Close.
        QCOMPARE(m730sim_get_state(id, &st), 0);
        QCOMPARE(st.open_count, 0);
    }

    // SetAdcFreq and SetOutFreq realise exactly what the calculations give,
    // never above the request, and a realised value is realised again as is.
    void frequencyCalculations_data()
    {
        QTest::addColumn<double>("ref");
        QTest::addColumn<uint>("lchCnt");
        QTest::addColumn<double>("adc");
        QTest::addColumn<double>("frame");
        QTest::addColumn<double>("adcExpect");
        QTest::addColumn<double>("frameExpect");
        // With 4 channels at 2 MHz, a 1 MHz ADC rate is ref/2 and the frame rate is adc/4 = 250
        // kHz, both exactly as requested.
        QTest::newRow("2 MHz, 4 ch") << 2e6 << 4u << 1e6 << 250000.0 << 1e6 << 250000.0;
        // 2e6/6 = 333333 Hz would exceed the 300 kHz request, so the ADC gets 2e6/7 = 285714 Hz.
        // The frame over 3 channels is then 2e6/21 = 95238 Hz, below the 100 kHz request.
        QTest::newRow("2 MHz, 300 kHz") << 2e6 << 3u << 3e5 << 1e5 << 2e6 / 7 << 2e6 / 21;
        // A frame can be no faster than the ADC rate divided by the channel count: asking for 1
        // MHz with 4 channels gives 250 kHz.
        QTest::newRow("frame faster than adc allows") << 2e6 << 4u << 1e6 << 1e6 << 1e6 << 250000.0;
        // From a 1.5 MHz reference the fastest rate at or below 1 MHz is 1.5e6/2 = 750 kHz, and
        // with one channel the frame gets the same rate.
        QTest::newRow("1.5 MHz") << 1.5e6 << 1u << 1e6 << 1e6 << 750000.0 << 750000.0;
        // 48e6/160 = 300 kHz exactly, which fits under the frame ceiling of 1e6/2 = 500 kHz for
        // two channels.
        QTest::newRow("48 MHz") << 48e6 << 2u << 1e6 << 300000.0 << 1e6 << 48e6 / 160;
        // With zero channels, the frame rate follows the ADC rate rather than being divided by a
        // zero count.
        QTest::newRow("no channel") << 2e6 << 0u << 5e5 << 5e5 << 5e5 << 5e5;
    }

    void frequencyCalculations()
    {
        QFETCH(double, ref);
        QFETCH(uint, lchCnt);
        QFETCH(double, adc);
        QFETCH(double, frame);
        QFETCH(double, adcExpect);
        QFETCH(double, frameExpect);
        double a = adc, f = frame;
        unsigned div = 0, delay = 0;
        // The divider and delay outputs are filled on the first call. The second call passes null
        // for both, so they are optional.
        QCOMPARE(M730_CalcAdcFreq(ref, lchCnt, &a, &f, &div, &delay), 0);
        QCOMPARE(a, adcExpect);
        QCOMPARE(f, frameExpect);
        QVERIFY(a <= adc && f <= frame);
        double a2 = a, f2 = f;
        // Feeding a realised pair back in must return it unchanged. Without this, repeated
        // set-and-read cycles would drift downward.
        QCOMPARE(M730_CalcAdcFreq(ref, lchCnt, &a2, &f2, nullptr, nullptr), 0);
        QCOMPARE(a2, a);
        QCOMPARE(f2, f);
    }

    void setFrequenciesRealiseTheCalculation()
    {
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "N-A");
        QVERIFY(h);
        // The requests include values that do not divide 2 MHz evenly, such as 333333 and 123456.
        // The N-A handle's realised rates must match CalcAdcFreq and CalcOutFreq with a 2 MHz
        // reference and 3 channels.
        for (double req : {1e6, 333333.0, 123456.0, 1000.0}) {
            double a = req, f = req / 3, ca = req, cf = req / 3;
            QCOMPARE(M730_SetLChannelCount(h, 3), 0);
            QCOMPARE(M730_SetAdcFreq(h, &a, &f), 0);
            QCOMPARE(M730_CalcAdcFreq(2e6, 3, &ca, &cf, nullptr, nullptr), 0);
            QCOMPARE(a, ca);
            QCOMPARE(f, cf);
            double o = req, co = req;
            QCOMPARE(M730_SetOutFreq(h, &o), 0);
            QCOMPARE(M730_CalcOutFreq(2e6, &co, nullptr), 0);
            QCOMPARE(o, co);
            QVERIFY(o <= req);
        }
        // Output requests are capped: 5 MHz from a 2 MHz reference comes back as 1 MHz, and 48 MHz
        // also gives 1 MHz for a 1 MHz request.
        double o = 5e6;
        QCOMPARE(M730_CalcOutFreq(2e6, &o, nullptr), 0);
        QCOMPARE(o, 1e6);
        o = 1e6;
        QCOMPARE(M730_CalcOutFreq(48e6, &o, nullptr), 0);
        QCOMPARE(o, 1e6);
        // A zero reference is refused rather than divided by.
        QCOMPARE(M730_CalcOutFreq(0, &o, nullptr), int(M730_ERR_INVALID_PARAMETER));
        M730_Free(h);

        // Without the divider the output runs at its one fixed rate.
        h = openBy(P730_GetDevRecordsList, "P-E");
        QVERIFY(h);
        QCOMPARE(M730_CheckFeature(h, M730_FEATURE_OUT_FREQ_DIV), M730_ANSWER_NO);
        o = 1000;
        QCOMPARE(M730_SetOutFreq(h, &o), 0);
        QCOMPARE(o, 1e6);
        M730_Free(h);
    }

    // With sync mode set to SYN1 rising edge, SetAdcFreq and Configure need a nonzero external
    // reference value. After 1 MHz is given, a 100 kHz request is realised exactly as 1e6/10.
    void externalReferenceNeedsAValue()
    {
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "N-A");
        QVERIFY(h);
        QCOMPARE(M730_SetSyncMode(h, M730_SYNC_DI_SYN1_RISE), 0);
        QCOMPARE(M730_SetExtRefFreqValue(h, 0), 0);
        double a = 1e5, f = 1e5;
        QCOMPARE(M730_SetAdcFreq(h, &a, &f), int(M730_ERR_INVALID_PARAMETER));
        QCOMPARE(M730_Configure(h, 0), int(M730_ERR_INVALID_CONFIG));
        QCOMPARE(M730_SetExtRefFreqValue(h, 1e6), 0);
        QCOMPARE(M730_SetAdcFreq(h, &a, &f), 0);
        QCOMPARE(a, 1e5);
        QCOMPARE(M730_Configure(h, 0), 0);
        M730_Free(h);
    }

    void traceRecordsCalls()
    {
        // Clearing first limits the per-function count and the last entry to the calls made in
        // this test.
        m730sim_trace_clear();
        t_m730_hnd h = openBy(R36_UsbGetDevRecordsList, "R-C");
        QVERIFY(h);
        QCOMPARE(M730_SetLChannel(h, 0, 3, 0, 1, 2), 0);
        // Refused calls are traced too, with their error result and the arguments as text, which
        // the checks on the last entry rely on.
        QCOMPARE(M730_SetLChannel(h, 40, 3, 0, 1, 2), -1);
        QCOMPARE(m730sim_trace_calls("M730_SetLChannel"), 2);
        int n = m730sim_trace_count();
        m730sim_trace_entry e;
        // Entries are indexed from 0 in call order, so n - 1 is the most recent.
        QCOMPARE(m730sim_trace_get(unsigned(n - 1), &e), 0);
        QCOMPARE(QString(e.func), QString("M730_SetLChannel"));
        QCOMPARE(e.result, -1);
        QCOMPARE(e.module_id, m730sim_module_find("R-C"));
        QVERIFY(QString(e.args).contains("lch=40"));
        M730_Free(h);
    }

    // For each function, a one-shot fault rule on N-A must fail exactly one call of the
    // open-to-start sequence with its code and be counted as fired once.
    void faultRulesOnOpenConfigureAndStart()
    {
        struct Case { const char *func; int code; };
        const Case cases[] = {{"M730_OpenByDevRecord", M730_ERR_DEVICE_OPEN},
                              {"M730_GetDevInfo", M730_ERR_IO},
                              {"M730_SetAdcFreq", M730_ERR_IO},
                              {"M730_Configure", M730_ERR_TIMEOUT},
                              {"M730_StreamsEnable", M730_ERR_IO},
                              {"M730_StreamsStart", M730_ERR_IO}};
        for (const Case &c : cases) {
            QCOMPARE(m730sim_reset(kBench), 0);
            m730sim_fault rule;
            m730sim_fault_init(&rule, c.func, c.code);
            rule.module_id = m730sim_module_find("N-A");
            // count = 1 limits the rule to a single firing. Later calls to the same function
            // succeed, which lets the sequence continue past the injected failure.
            rule.count = 1;
            int id = m730sim_fault_add(&rule);
            QVERIFY(id > 0);
            t_m730_devrec rec;
            QVERIFY(findRecord(N730_UsbGetDevRecordsList, "N-A", &rec));
            t_m730_hnd h = M730_Create();
            t_m730_info info;
            double a = 1e6, f = 1e6;
            // Later entries stay 0 if the open fails, so a fault on M730_OpenByDevRecord still
            // yields exactly one matching result.
            int results[] = {M730_OpenByDevRecord(h, &rec), 0, 0, 0, 0, 0};
            if (results[0] == 0) {
                results[1] = M730_GetDevInfo(h, &info);
                results[2] = M730_SetAdcFreq(h, &a, &f);
                results[3] = M730_Configure(h, 0);
                results[4] = M730_StreamsEnable(h, M730_STREAM_ADC);
                // A second StreamsEnable must succeed before starting. In the StreamsEnable case
                // it recovers from the one injected failure at results[4]; if it fails, -1 is
                // stored, which matches no injected code, and StreamsStart is skipped.
                results[5] = M730_StreamsEnable(h, M730_STREAM_ADC) ? -1 : M730_StreamsStart(h);
            }
            int failed = 0;
            // Counts the results equal to the injected code. Exactly one means the rule hit its
            // own function once and no call that had not been targeted returned that code.
            for (int r : results)
                failed += r == c.code;
            QVERIFY2(failed == 1, c.func);
            QCOMPARE(m730sim_fault_fired(id), 1);
            M730_Free(h);
        }
    }
};

// Builds a main that runs the test object with a core application only, with no widgets or
// display.
QTEST_GUILESS_MAIN(TstM730ApiConformance)
#include "tst_m730api_conformance.moc"

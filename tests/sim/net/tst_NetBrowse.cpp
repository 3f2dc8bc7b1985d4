// Service browsing: announcements, removals, changes, records and their
// accessors.
#include "NetTestUtil.h"

#include "StateFile.h"

using namespace nettest;

namespace {

// Bench text for a second module in the simulator's key=value form. Its ip line packs to
// 0xC0A80714 (192=C0, 168=A8, 7=07, 20=14), the address benchChangesGiveAddAndRemove expects after
// resolving.
const char *const kExtraModule = "model=R36\nvariant=Eth\nserial=R3609999\n"
                                 "ip=192.168.7.20\nmask=255.255.255.0\ninstance_name=Bench R36\n";

// Scoped browse session. The constructor starts browsing and stores in ok whether that returned 0,
// and the destructor stops the browse only in that case, so a failed start is not followed by a
// stop.
class Browse {
public:
    Browse() { ok = N730_EthSvcBrowseStart(&b, 0) == 0; }
    ~Browse()
    {
        if (ok) N730_EthSvcBrowseStop(b);
    }
    t_n730_eth_svc_browse_hnd b = nullptr;
    bool ok = false;
};

} // namespace

class TestNetBrowse : public QObject {
    Q_OBJECT
private slots:
    void init() { resetBench(); }
    void announcedModuleIsFoundResolvedAndOpens();
    void benchChangesGiveAddAndRemove();
    void persistedChangesGiveRemoveAddAndChange();
    void accessorsAreBoundedAndTerminated();
    void resolutionDelayAndFailureFromFaultRules();
    void faultRulesEndBrowsing();
    void freedAndForeignHandlesAreRefused();
};

// Follows one announcement from end to end: the ADD event's accessors, address resolution to
// loopback, building a device record from the event and opening it. The event record is freed only
// after the 600 ms wait shows no second event.
void TestNetBrowse::announcedModuleIsFoundResolvedAndOpens()
{
    Browse br;
    QVERIFY(br.ok);
    Event e = nextEvent(br.b);
    QCOMPARE(e.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    QCOMPARE(instanceOf(e.rec), std::string(kInstance));
    char name[M730_DEVNAME_SIZE], serial[M730_SERIAL_SIZE];
    QCOMPARE(N730_EthSvcRecordGetDevName(e.rec, name), 0);
    QCOMPARE(QByteArray(name), QByteArray("N730"));
    QCOMPARE(N730_EthSvcRecordGetDevSerial(e.rec, serial), 0);
    QCOMPARE(QByteArray(serial), QByteArray(kSerial));
    uint32_t addr = 0;
    QCOMPARE(N730_EthSvcRecordResolveIPv4Addr(e.rec, &addr, 5000), 0);
    QCOMPARE(addr, kLoopback);

    t_m730_devrec rec;
    // Building the record resolves the address within the 5000 time-out, so it fails just as
    // resolution does once the module is gone (see benchChangesGiveAddAndRemove).
    QCOMPARE(N730_MakeDevRecordByEthSvc(&rec, e.rec, 0, 5000), 0);
    QCOMPARE(int(rec.iface), M730_IFACE_ETH);
    QCOMPARE(QByteArray(rec.serial), QByteArray(kSerial));
    t_m730_hnd h = openRecord(rec);
    QVERIFY(h);
    M730_Free(h);

    // Only the one Ethernet module of the default bench is announced.
    QCOMPARE(nextEvent(br.b, 600).type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_NONE));
    QCOMPARE(N730_EthSvcRecordFree(e.rec), 0);
}

// Adding a module to the running bench gives an ADD, and removing it gives a REMOVE with a new
// record handle. That handle still counts as the same instance as the ADD's record, while the
// default module's record does not.
void TestNetBrowse::benchChangesGiveAddAndRemove()
{
    Browse br;
    Event first = nextEvent(br.b);
    QCOMPARE(first.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));

    // A positive id means success, and the id is used later to remove exactly this module.
    const int id = m730sim_module_add(kExtraModule);
    QVERIFY(id > 0);
    Event added = nextEvent(br.b);
    QCOMPARE(added.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    QCOMPARE(instanceOf(added.rec), std::string("Bench R36"));
    uint32_t addr = 0;
    QCOMPARE(N730_EthSvcRecordResolveIPv4Addr(added.rec, &addr, 5000), 0);
    QCOMPARE(addr, 0xC0A80714u);

    QCOMPARE(m730sim_module_remove(id), 0);
    Event removed = nextEvent(br.b);
    QCOMPARE(removed.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_REMOVE));
    QVERIFY(removed.rec != added.rec);
    // IsSameInstance answers 0 for the same instance and M730_ANSWER_NO for a different one, as
    // this line and the next show.
    QCOMPARE(N730_EthSvcRecordIsSameInstance(removed.rec, added.rec), 0);
    QCOMPARE(N730_EthSvcRecordIsSameInstance(removed.rec, first.rec), int(M730_ANSWER_NO));
    // The module is gone: resolution and record building wait their time-out and fail.
    QCOMPARE(N730_EthSvcRecordResolveIPv4Addr(added.rec, &addr, 1000), int(M730_ERR_ADDR_RESOLVE));
    t_m730_devrec rec;
    QCOMPARE(N730_MakeDevRecordByEthSvc(&rec, added.rec, 0, 1000), int(M730_ERR_ADDR_RESOLVE));
    // Its record accessors still answer from the announcement.
    char serial[M730_SERIAL_SIZE];
    QCOMPARE(N730_EthSvcRecordGetDevSerial(removed.rec, serial), 0);
    QCOMPARE(QByteArray(serial), QByteArray("R3609999"));
    // Each event hands out its own record, so all three are freed, each once.
    for (auto r : {first.rec, added.rec, removed.rec}) QCOMPARE(N730_EthSvcRecordFree(r), 0);
}

// Edits that another StateFile instance writes to the persisted state reach the browser. An
// address change gives CHANGED, a rename gives REMOVE then ADD, disabling Ethernet gives REMOVE,
// and deleting the file brings the bench's module back.
void TestNetBrowse::persistedChangesGiveRemoveAddAndChange()
{
    Browse br;
    Event first = nextEvent(br.b);
    QCOMPARE(first.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));

    // Another process (the application, the loader) changes the state file.
    auto edit = [](const std::function<void(m730simstate::EthSettings &)> &fn) {
        m730simstate::StateFile f;
        // One read-modify-write through StateFile::update; returning true makes update write the
        // result.
        return f.update([&](m730simstate::State &st) {
            m730simstate::ModuleState &m = st.get("N730", kSerial);
            if (!m.eth) {
                m730simstate::EthSettings e;
                e.addr = kLoopback;
                e.mask = 0xFF000000;
                e.instance_name = kInstance;
                m.eth = e;
            }
            fn(*m.eth);
            return true;
        });
    };
    // 0x7F000005 is 127.0.0.5. The name is unchanged, so this is a change of the same instance and
    // not a removal followed by an add.
    QVERIFY(edit([](m730simstate::EthSettings &e) { e.addr = 0x7F000005; }));
    Event changed = nextEvent(br.b);
    QCOMPARE(changed.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_CHANGED));
    QCOMPARE(N730_EthSvcRecordIsSameInstance(changed.rec, first.rec), 0);
    uint32_t addr = 0;
    QCOMPARE(N730_EthSvcRecordResolveIPv4Addr(changed.rec, &addr, 5000), 0);
    QCOMPARE(addr, 0x7F000005u);

    // The instance name identifies the service, so a rename arrives as two events, with the REMOVE
    // first.
    QVERIFY(edit([](m730simstate::EthSettings &e) { e.instance_name = "Renamed"; }));
    Event removed = nextEvent(br.b);
    Event added = nextEvent(br.b);
    QCOMPARE(removed.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_REMOVE));
    QCOMPARE(instanceOf(removed.rec), std::string(kInstance));
    QCOMPARE(added.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    QCOMPARE(instanceOf(added.rec), std::string("Renamed"));
    QCOMPARE(N730_EthSvcRecordIsSameInstance(added.rec, first.rec), int(M730_ANSWER_NO));

    QVERIFY(edit([](m730simstate::EthSettings &e) { e.enabled = false; }));
    Event gone = nextEvent(br.b);
    QCOMPARE(gone.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_REMOVE));
    QCOMPARE(instanceOf(gone.rec), std::string("Renamed"));

    // Dropping the persisted state brings the bench's settings back.
    QVERIFY(QFile::remove(statePath()));
    // With the file gone the bench's settings apply again, so the module is announced under its
    // original name.
    Event back = nextEvent(br.b);
    QCOMPARE(back.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    QCOMPARE(instanceOf(back.rec), std::string(kInstance));
}

// Accessors must write at most the documented size, including the terminator. A name of exactly 63
// bytes fills the buffer, and pre-filling the buffers with Z exposes any write past the end.
void TestNetBrowse::accessorsAreBoundedAndTerminated()
{
    // 31 two-byte characters and one ASCII character: 63 bytes.
    const QByteArray longName = QString(31, QChar(0x0416)).toUtf8() + "x";
    QCOMPARE(longName.size(), 63);
    const QByteArray bench = "[m]\nmodel=N730\nvariant=DspEthDac\nserial=N7300117\nip=127.0.0.1\nmask=255.0.0.0\n"
                             "instance_name=" + longName + "\n";
    resetBench(bench.constData());
    Browse br;
    Event e = nextEvent(br.b);
    QCOMPARE(e.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    char name[N730_INSTANCE_NAME_SIZE + 8];
    memset(name, 'Z', sizeof name);
    QCOMPARE(N730_EthSvcRecordGetInstanceName(e.rec, name), 0);
    QCOMPARE(QByteArray(name), longName);
    QCOMPARE(name[63], '\0');
    QCOMPARE(name[64], 'Z'); // nothing written past the documented size
    char serial[M730_SERIAL_SIZE + 4];
    memset(serial, 'Z', sizeof serial);
    QCOMPARE(N730_EthSvcRecordGetDevSerial(e.rec, serial), 0);
    // The serial accessor writes at most M730_SERIAL_SIZE bytes, with its terminator in the last
    // of them.
    QCOMPARE(serial[M730_SERIAL_SIZE], 'Z');
    QCOMPARE(serial[M730_SERIAL_SIZE - 1], '\0');
    QCOMPARE(N730_EthSvcRecordGetInstanceName(e.rec, nullptr), int(M730_ERR_NULL_POINTER));
    N730_EthSvcRecordFree(e.rec);
}

// Two count=1 rules apply to successive resolutions in the order given: the first call returns 0
// after a 150 ms delay and the second fails. The third call has no rule left and resolves
// normally.
void TestNetBrowse::resolutionDelayAndFailureFromFaultRules()
{
    // The bench gives the module a slow, then a failing, address resolution.
    const char *bench = "[m]\nmodel=N730\nvariant=DspEthDac\nserial=N7300117\nip=127.0.0.1\nmask=255.0.0.0\n"
                        "fault=N730_EthSvcRecordResolveIPv4Addr,0,count=1,delay_ms=150\n"
                        "fault=N730_EthSvcRecordResolveIPv4Addr,-26,count=1\n";
    resetBench(bench);
    Browse br;
    Event e = nextEvent(br.b);
    QCOMPARE(e.type, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_ADD));
    uint32_t addr = 0;
    QElapsedTimer t;
    t.start();
    QCOMPARE(N730_EthSvcRecordResolveIPv4Addr(e.rec, &addr, 5000), 0);
    // 140 rather than 150 leaves slack for the timer.
    QVERIFY(t.elapsed() >= 140);
    QCOMPARE(addr, kLoopback);
    QCOMPARE(N730_EthSvcRecordResolveIPv4Addr(e.rec, &addr, 5000), int(M730_ERR_ADDR_RESOLVE));
    QCOMPARE(N730_EthSvcRecordResolveIPv4Addr(e.rec, &addr, 5000), 0);
    N730_EthSvcRecordFree(e.rec);
}

// count=1 makes only the next matching call fail. after_calls=2 lets two calls through before the
// rule fires.
void TestNetBrowse::faultRulesEndBrowsing()
{
    m730sim_fault f;
    m730sim_fault_init(&f, "N730_EthSvcBrowseStart", M730_ERR_IO);
    f.count = 1;
    QVERIFY(m730sim_fault_add(&f) > 0);
    t_n730_eth_svc_browse_hnd b = nullptr;
    QCOMPARE(N730_EthSvcBrowseStart(&b, 0), int(M730_ERR_IO));
    QCOMPARE(N730_EthSvcBrowseStart(&b, 0), 0);

    m730sim_fault_init(&f, "N730_EthSvcBrowseGetEvent", M730_ERR_NETWORK);
    f.after_calls = 2;
    f.count = 1;
    QVERIFY(m730sim_fault_add(&f) > 0);
    t_n730_eth_svc_record_hnd rec = nullptr;
    t_n730_eth_svc_event ev = 0;
    QCOMPARE(N730_EthSvcBrowseGetEvent(b, &rec, &ev, nullptr, 10), 0);
    QCOMPARE(N730_EthSvcBrowseGetEvent(b, &rec, &ev, nullptr, 10), 0);
    // On the injected failure the outputs are left as no event and a null record.
    QCOMPARE(N730_EthSvcBrowseGetEvent(b, &rec, &ev, nullptr, 10), int(M730_ERR_NETWORK));
    QCOMPARE(ev, t_n730_eth_svc_event(N730_ETH_SVC_EVENT_NONE));
    QVERIFY(!rec);
    QCOMPARE(N730_EthSvcBrowseStop(b), 0);
}

// A freed record, a browse handle passed as a record, and a stopped browse are each refused as
// invalid handles. Null output pointers are refused as null pointers.
void TestNetBrowse::freedAndForeignHandlesAreRefused()
{
    t_n730_eth_svc_browse_hnd b = nullptr;
    QCOMPARE(N730_EthSvcBrowseStart(&b, 0), 0);
    Event e = nextEvent(b);
    QVERIFY(e.rec);
    QCOMPARE(N730_EthSvcRecordFree(e.rec), 0);
    QCOMPARE(N730_EthSvcRecordFree(e.rec), int(M730_ERR_INVALID_HANDLE));
    char buf[N730_INSTANCE_NAME_SIZE];
    QCOMPARE(N730_EthSvcRecordGetInstanceName(e.rec, buf), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_EthSvcRecordIsSameInstance(e.rec, e.rec), int(M730_ERR_INVALID_HANDLE));
    // A browse handle is not a record, nor the other way round.
    QCOMPARE(N730_EthSvcRecordGetInstanceName(reinterpret_cast<t_n730_eth_svc_record_hnd>(b), buf),
             int(M730_ERR_INVALID_HANDLE));
    t_n730_eth_svc_event ev;
    t_n730_eth_svc_record_hnd rec;
    // The record output is required even when the event output is given.
    QCOMPARE(N730_EthSvcBrowseGetEvent(b, nullptr, &ev, nullptr, 10), int(M730_ERR_NULL_POINTER));
    QCOMPARE(N730_EthSvcBrowseStop(b), 0);
    QCOMPARE(N730_EthSvcBrowseStop(b), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_EthSvcBrowseGetEvent(b, &rec, &ev, nullptr, 10), int(M730_ERR_INVALID_HANDLE));
    QCOMPARE(N730_EthSvcBrowseStart(nullptr, 0), int(M730_ERR_NULL_POINTER));
}

QTEST_APPLESS_MAIN(TestNetBrowse)
#include "tst_NetBrowse.moc"

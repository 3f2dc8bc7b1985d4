// Shared by the network tests of the module API stand-in.
#pragma once

#include "m730api.h"
#include "m730sim.h"

#include <QtTest>

#include <string>

namespace nettest {

const char *const kSerial = "N7300117";
const char *const kInstance = "N730 bench module";
const uint32_t kLoopback = 0x7F000001;
// Password of the default bench's Ethernet module (see sim/m730api/README.md).
const char *const kDefaultPassword = "m730sim";

inline QString statePath() { return QString::fromLocal8Bit(qgetenv("M730SIM_STATE")); }

// Fresh default bench, no persisted state, network delays scaled down.
inline void resetBench(const char *bench = nullptr)
{
    qputenv("M730SIM_TIME_SCALE", "0.02");
    QFile::remove(statePath());
    QCOMPARE(m730sim_reset(bench), 0);
    m730sim_trace_clear();
}

struct Event {
    t_n730_eth_svc_event type = N730_ETH_SVC_EVENT_NONE;
    t_n730_eth_svc_record_hnd rec = nullptr;
};

// Next event within a generous bound; NONE when nothing came.
inline Event nextEvent(t_n730_eth_svc_browse_hnd b, int boundMs = 20000)
{
    Event e;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < boundMs) {
        if (N730_EthSvcBrowseGetEvent(b, &e.rec, &e.type, nullptr, 100) != 0) return Event();
        if (e.type != N730_ETH_SVC_EVENT_NONE) return e;
    }
    return e;
}

inline std::string instanceOf(t_n730_eth_svc_record_hnd r)
{
    char buf[N730_INSTANCE_NAME_SIZE];
    if (N730_EthSvcRecordGetInstanceName(r, buf) != 0) return std::string();
    return buf;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the module behind a record; null when that fails.
inline t_m730_hnd openRecord(const t_m730_devrec &rec, int *result = nullptr)
{
    t_m730_hnd h = M730_Create();
    int r = M730_OpenByDevRecord(h, &rec);
    if (result) *result = r;
    if (r != 0) {
        M730_Free(h);
        return nullptr;
    }
    return h;
}

// The default bench's module on USB, opened.
inline t_m730_hnd openUsb(const char *serial = kSerial)
{
    unsigned cnt = 0;
    if (N730_UsbGetDevRecordsList(nullptr, 0, 0, &cnt) < 0 || cnt == 0) return nullptr;
    std::vector<t_m730_devrec> recs(cnt);
    int n = N730_UsbGetDevRecordsList(recs.data(), cnt, 0, nullptr);
    for (int i = 0; i < n; ++i)
        if (strncmp(recs[i].serial, serial, sizeof recs[i].serial) == 0) return openRecord(recs[i]);
    return nullptr;
}

inline int usbCount()
{
    unsigned cnt = 0;
    N730_UsbGetDevRecordsList(nullptr, 0, 0, &cnt);
    return int(cnt);
}

} // namespace nettest

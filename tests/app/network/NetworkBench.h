#ifndef KVTEST_NETWORKBENCH_H
#define KVTEST_NETWORKBENCH_H

#include <QList>
#include <QSharedPointer>

#include "devs/Device.h"
#include "m730Resolver.h"
#include "m730sim.h"

namespace KvTest {

// A bench afresh (the built-in one for null), with the call trace on. The
// family resolver first forgets the modules of the previous bench, whose
// handles the reset drops.
inline bool loadBench(const char *text)
{
    m730sim_reset("");
    KvMeas::m730Resolver::resolver()->getDevList();
    if (m730sim_reset(text) != 0)
        return false;
    m730sim_trace_enable(1);
    return true;
}

inline bool loadBuiltInBench()
{
    return loadBench(nullptr);
}

// Modules the family resolver lists over the network: at IP addresses and
// behind service records.
inline int resolverNetworkDevices()
{
    int n = 0;
    const QList<QSharedPointer<KvMeas::Device> > devs = KvMeas::m730Resolver::resolver()->getDevList();
    for (const QSharedPointer<KvMeas::Device> &dev : devs)
        n += dev->iface() == KvMeas::Device::InterfaceEthernet ? 1 : 0;
    return n;
}

} // namespace KvTest

#endif

#ifndef KVMEAS_N730NETBROWSER_H
#define KVMEAS_N730NETBROWSER_H

#include "devs/resolver/DeviceNetworkBrowser.h"

namespace KvMeas {

// Browses the local network for the service records of N730 and R36 modules.
class n730NetBrowser : public DeviceNetworkBrowser {
    Q_OBJECT
public:
    n730NetBrowser() = default;
    ~n730NetBrowser() override;
    void run() override;

    // Longest wait for a browse event, so that a stop request is seen soon.
    static constexpr unsigned eventTout = 100;
};

} // namespace KvMeas

#endif

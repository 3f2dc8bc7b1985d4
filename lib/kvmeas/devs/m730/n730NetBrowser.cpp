#include "n730NetBrowser.h"
#include "m730.h"
#include "n730SvcRecord.h"

#include <climits>

namespace KvMeas {

n730NetBrowser::~n730NetBrowser()
{
    // run() works on this object: it must have returned before any part of
    // the object goes, so the base's destructor is too late to wait for it.
    stopRequest();
    stopWiat(ULONG_MAX);
}

void n730NetBrowser::run()
{
    t_n730_eth_svc_browse_hnd browse = nullptr;
    Error err = m730::error(N730_EthSvcBrowseStart(&browse, 0));
    if (!err.isSuccess()) {
        setError(err, tr("Cannot start network browse for N730 modules"));
        return;
    }

    while (!stopIsRequested()) {
        t_n730_eth_svc_record_hnd svc = nullptr;
        t_n730_eth_svc_event event = N730_ETH_SVC_EVENT_NONE;
        err = m730::error(N730_EthSvcBrowseGetEvent(browse, &svc, &event, nullptr, eventTout));
        if (!err.isSuccess()) {
            setError(err, tr("Error occured during wait for new browse event for N730 modules"));
            break;
        }
        if (event == N730_ETH_SVC_EVENT_NONE || !svc)
            continue;
        // Owns the handle from here on, whatever the event.
        const QSharedPointer<DeviceSvcRecord> rec(new n730SvcRecord(svc));
        switch (event) {
        case N730_ETH_SVC_EVENT_ADD:
            addRecord(rec);
            break;
        case N730_ETH_SVC_EVENT_CHANGED:
            changeRecord(rec);
            break;
        case N730_ETH_SVC_EVENT_REMOVE:
            removeRecord(rec);
            break;
        default:
            break;
        }
    }
    N730_EthSvcBrowseStop(browse);
}

} // namespace KvMeas

// Network records, service browsing, Ethernet settings and the bootloader
// switch: placeholders answering "not implemented" until the network side of
// the stand-in replaces this file.
#include "sim_core.h"

using namespace m730sim;

namespace {
// Runs the fault rules with no module, so only rules with module_id 0 apply. A matching rule's
// delay and code take effect; when no rule gives a code, the call answers
// M730_ERR_NOT_IMPLEMENTED. Either way the result goes to the trace.
int notImplemented(const char *func)
{
    ApiCall c(func, nullptr);
    int r = c.enterModule(nullptr);
    return c.done(r ? r : M730_ERR_NOT_IMPLEMENTED);
}
// Checks the handle first: an unknown handle gives M730_ERR_INVALID_HANDLE, a closed one
// M730_ERR_DEVICE_NOT_OPENED, an absent module M730_ERR_DEVICE_DISCONNECTED, and only then come
// fault rules and M730_ERR_NOT_IMPLEMENTED.
int notImplementedHnd(const char *func, t_m730_hnd hnd)
{
    ApiCall c(func, hnd);
    int r = c.enter(true);
    return c.done(r ? r : M730_ERR_NOT_IMPLEMENTED);
}
} // namespace

extern "C" {

// Arguments are ignored: no output is written and null pointers are not reported.
int N730_MakeDevRecordByIpAddr(t_m730_devrec *, uint32_t, unsigned, unsigned)
{ return notImplemented("N730_MakeDevRecordByIpAddr"); }
int N730_MakeDevRecordByEthSvc(t_m730_devrec *, t_n730_eth_svc_record_hnd, unsigned, unsigned)
{ return notImplemented("N730_MakeDevRecordByEthSvc"); }
// Takes the handle path, so an unopened handle is reported before not implemented.
int N730_GetIpAddr(t_m730_hnd hnd, uint32_t *)
{ return notImplementedHnd("N730_GetIpAddr", hnd); }
// The browse handle output is left unwritten.
int N730_EthSvcBrowseStart(t_n730_eth_svc_browse_hnd *, unsigned)
{ return notImplemented("N730_EthSvcBrowseStart"); }
// svc, event and flags are left as the caller set them.
int N730_EthSvcBrowseGetEvent(t_n730_eth_svc_browse_hnd, t_n730_eth_svc_record_hnd *,
                              t_n730_eth_svc_event *, uint32_t *, unsigned)
{ return notImplemented("N730_EthSvcBrowseGetEvent"); }
int N730_EthSvcBrowseStop(t_n730_eth_svc_browse_hnd)
{ return notImplemented("N730_EthSvcBrowseStop"); }
int N730_EthSvcRecordGetInstanceName(t_n730_eth_svc_record_hnd, char *)
{ return notImplemented("N730_EthSvcRecordGetInstanceName"); }
int N730_EthSvcRecordGetDevName(t_n730_eth_svc_record_hnd, char *)
{ return notImplemented("N730_EthSvcRecordGetDevName"); }
int N730_EthSvcRecordGetDevSerial(t_n730_eth_svc_record_hnd, char *)
{ return notImplemented("N730_EthSvcRecordGetDevSerial"); }
int N730_EthSvcRecordResolveIPv4Addr(t_n730_eth_svc_record_hnd, uint32_t *, unsigned)
{ return notImplemented("N730_EthSvcRecordResolveIPv4Addr"); }
int N730_EthSvcRecordIsSameInstance(t_n730_eth_svc_record_hnd, t_n730_eth_svc_record_hnd)
{ return notImplemented("N730_EthSvcRecordIsSameInstance"); }
// Nothing is erased; the answer is only the fault or not-implemented code.
int N730_EthSvcRecordFree(t_n730_eth_svc_record_hnd)
{ return notImplemented("N730_EthSvcRecordFree"); }

// The status from notImplemented is dropped, and the caller gets only a null handle; none of the
// EthConfig functions below look at their config handle.
t_n730_eth_config_hnd N730_EthConfigCreate(void)
{
    notImplemented("N730_EthConfigCreate");
    return nullptr;
}
int N730_EthConfigFree(t_n730_eth_config_hnd) { return notImplemented("N730_EthConfigFree"); }
// Read and write check the module handle before answering.
int N730_EthConfigRead(t_m730_hnd hnd, t_n730_eth_config_hnd)
{ return notImplementedHnd("N730_EthConfigRead", hnd); }
int N730_EthConfigWrite(t_m730_hnd hnd, t_n730_eth_config_hnd, const char *)
{ return notImplementedHnd("N730_EthConfigWrite", hnd); }
// Setters store nothing, so a later getter never returns the set value.
int N730_EthConfigSetNewPassword(t_n730_eth_config_hnd, const char *)
{ return notImplemented("N730_EthConfigSetNewPassword"); }
int N730_EthConfigGetFactoryMac(t_n730_eth_config_hnd, uint8_t *)
{ return notImplemented("N730_EthConfigGetFactoryMac"); }
int N730_EthConfigGetIPv4Addr(t_n730_eth_config_hnd, uint32_t *)
{ return notImplemented("N730_EthConfigGetIPv4Addr"); }
int N730_EthConfigSetIPv4Addr(t_n730_eth_config_hnd, uint32_t)
{ return notImplemented("N730_EthConfigSetIPv4Addr"); }
int N730_EthConfigGetIPv4Mask(t_n730_eth_config_hnd, uint32_t *)
{ return notImplemented("N730_EthConfigGetIPv4Mask"); }
int N730_EthConfigSetIPv4Mask(t_n730_eth_config_hnd, uint32_t)
{ return notImplemented("N730_EthConfigSetIPv4Mask"); }
int N730_EthConfigGetIPv4Gate(t_n730_eth_config_hnd, uint32_t *)
{ return notImplemented("N730_EthConfigGetIPv4Gate"); }
int N730_EthConfigSetIPv4Gate(t_n730_eth_config_hnd, uint32_t)
{ return notImplemented("N730_EthConfigSetIPv4Gate"); }
int N730_EthConfigGetEnabled(t_n730_eth_config_hnd, uint32_t *)
{ return notImplemented("N730_EthConfigGetEnabled"); }
int N730_EthConfigSetEnabled(t_n730_eth_config_hnd, uint32_t)
{ return notImplemented("N730_EthConfigSetEnabled"); }
int N730_EthConfigGetAutoIPEnabled(t_n730_eth_config_hnd, uint32_t *)
{ return notImplemented("N730_EthConfigGetAutoIPEnabled"); }
int N730_EthConfigSetAutoIPEnabled(t_n730_eth_config_hnd, uint32_t)
{ return notImplemented("N730_EthConfigSetAutoIPEnabled"); }
int N730_EthConfigGetUserMACEnabled(t_n730_eth_config_hnd, uint32_t *)
{ return notImplemented("N730_EthConfigGetUserMACEnabled"); }
int N730_EthConfigSetUserMACEnabled(t_n730_eth_config_hnd, uint32_t)
{ return notImplemented("N730_EthConfigSetUserMACEnabled"); }
int N730_EthConfigGetUserMac(t_n730_eth_config_hnd, uint8_t *)
{ return notImplemented("N730_EthConfigGetUserMac"); }
int N730_EthConfigSetUserMac(t_n730_eth_config_hnd, const uint8_t *)
{ return notImplemented("N730_EthConfigSetUserMac"); }
int N730_EthConfigGetInstanceName(t_n730_eth_config_hnd, char *)
{ return notImplemented("N730_EthConfigGetInstanceName"); }
int N730_EthConfigSetInstanceName(t_n730_eth_config_hnd, const char *)
{ return notImplemented("N730_EthConfigSetInstanceName"); }
// Goes through the handle checks only; the module's bootloader flag is not changed.
int N730_SwitchToBootloader(t_m730_hnd hnd)
{ return notImplementedHnd("N730_SwitchToBootloader", hnd); }

} // extern "C"

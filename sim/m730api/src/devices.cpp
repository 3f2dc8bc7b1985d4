// Device records, enumeration, open, close and device information.
#include "sim_core.h"
#include "net_common.h"

#include <cstring>

namespace m730sim {

namespace {
const uint32_t kRecMagic = 0x4D373330; // "M730"

// Stored in the record's opaque priv bytes, so that a record this code filled can be traced back
// to its module id.
struct RecPriv {
    uint32_t magic;
    int32_t moduleId;
};
static_assert(sizeof(RecPriv) <= sizeof(((t_m730_devrec *)nullptr)->priv), "record private part");
} // namespace

static_assert(sizeof(t_m730_devrec) == M730_DEVREC_SIZE, "device record is 272 bytes");

// Any record it fills starts fully zeroed, so unused text and number fields are empty. For
// Ethernet the location is the address in dotted form, most significant byte first: 0xC0A80105
// gives 192.168.1.5.
void fillRecord(const Module &m, uint8_t iface, t_m730_devrec *rec)
{
    memset(rec, 0, sizeof *rec);
    copyText(rec->devname, sizeof rec->devname, caps(m.d.model).name);
    copyText(rec->serial, sizeof rec->serial, m.d.serial);
    rec->iface = iface;
    if (iface == M730_IFACE_ETH) {
        char loc[32];
        uint32_t a = m.d.ipAddr;
        snprintf(loc, sizeof loc, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
        copyText(rec->location, sizeof rec->location, loc);
        rec->ip_addr = a;
        copyText(rec->instance_name, sizeof rec->instance_name, m.d.instanceName);
    } else {
        copyText(rec->location, sizeof rec->location, m.d.location);
    }
    RecPriv p{kRecMagic, m.id};
    memcpy(rec->priv, &p, sizeof p);
}

// Returns 0 when the magic is absent, for example in a record the caller built by hand.
// M730_OpenByDevRecord then matches by serial and device name alone.
static int recordModuleId(const t_m730_devrec *rec)
{
    RecPriv p;
    memcpy(&p, rec->priv, sizeof p);
    return p.magic == kRecMagic ? p.moduleId : 0;
}

// Lists present, non-bootloader modules of one model that have the given USB or PCI interface.
// devcnt receives the full count, while the return value is the number of records written after
// any armed cut and the size limit. Example: 5 found, drop 2, size 2 gives devcnt 5 and 2 records.
// With a null list only the count is returned.
int listRecords(const char *func, Model model, uint8_t iface, t_m730_devrec *list, unsigned size,
                unsigned *devcnt)
{
    ApiCall c(func, nullptr);
    c.args("list=%p size=%u devcnt=%p", (void *)list, size, (void *)devcnt);
    int r = c.enterModule(nullptr);
    if (r)
        return c.done(r);
    if (!list && !devcnt)
        return c.done(M730_ERR_NULL_POINTER);
    if (!list && size)
        return c.done(M730_ERR_NULL_POINTER);
    // The loader may have returned a module from its bootloader meanwhile.
    syncPersistedState();
    Sim &s = Sim::get();
    std::vector<std::shared_ptr<Module>> found;
    unsigned drop = 0;
    // Each module lock is taken and released on its own. The simulator lock is taken only
    // afterwards, so the two locks are never held together here.
    for (auto &m : s.snapshot()) {
        std::lock_guard<std::mutex> ml(m->mtx);
        if (!m->present || m->d.model != model)
            continue;
        if (m->bootloader)
            continue;
        // Only USB and PCI availability is checked, so an Ethernet iface never lists any module
        // here.
        if ((iface == M730_IFACE_USB && m->d.usb) || (iface == M730_IFACE_PCI && m->d.pci))
            found.push_back(m);
    }
    {
        std::lock_guard<std::mutex> lk(s.mtx);
        if (list) {
            auto it = s.shrink.find(func);
            if (it != s.shrink.end()) {
                drop = it->second;
                s.shrink.erase(it);
            }
        }
    }
    unsigned n = unsigned(found.size());
    if (devcnt)
        *devcnt = n;
    if (!list)
        return c.done(int(n));
    // A cut at least as large as the number found leaves no records rather than wrapping the
    // unsigned count.
    n = drop >= n ? 0 : n - drop;
    if (n > size)
        n = size;
    for (unsigned i = 0; i < n; i++) {
        std::lock_guard<std::mutex> ml(found[i]->mtx);
        fillRecord(*found[i], iface, &list[i]);
    }
    return c.done(int(n));
}

} // namespace m730sim

using namespace m730sim;

extern "C" int N730_UsbGetDevRecordsList(t_m730_devrec *list, unsigned size, unsigned flags,
                                         unsigned *devcnt)
{
    (void)flags;
    return listRecords("N730_UsbGetDevRecordsList", Model::N730, M730_IFACE_USB, list, size, devcnt);
}

extern "C" int R36_UsbGetDevRecordsList(t_m730_devrec *list, unsigned size, unsigned flags,
                                        unsigned *devcnt)
{
    (void)flags;
    return listRecords("R36_UsbGetDevRecordsList", Model::R36, M730_IFACE_USB, list, size, devcnt);
}

extern "C" int P730_GetDevRecordsList(t_m730_devrec *list, unsigned size, unsigned flags,
                                      unsigned *devcnt)
{
    (void)flags;
    return listRecords("P730_GetDevRecordsList", Model::P730, M730_IFACE_PCI, list, size, devcnt);
}

// Rejects only a null list paired with a nonzero size; otherwise it succeeds without touching the
// records.
extern "C" int M730_FreeDevRecordList(t_m730_devrec *list, unsigned size)
{
    // Records are plain values; releasing them only clears them.
    ApiCall c("M730_FreeDevRecordList", nullptr);
    c.args("list=%p size=%u", (void *)list, size);
    int r = c.enterModule(nullptr);
    if (r)
        return c.done(r);
    if (!list)
        return c.done(size ? M730_ERR_NULL_POINTER : 0);
    return c.done(0);
}

// The caller holds m.mtx. The count never drops below zero, and the last close stops running
// streams.
static void closeLocked(Module &m)
{
    if (m.openCount > 0)
        m.openCount--;
    if (m.openCount == 0 && m.running)
        streamsStop(m);
}

extern "C" int M730_OpenByDevRecord(t_m730_hnd hnd, const t_m730_devrec *devrec)
{
    ApiCall c("M730_OpenByDevRecord", hnd);
    c.args("devname=%.32s serial=%.32s iface=%u", devrec ? devrec->devname : "",
           devrec ? devrec->serial : "", devrec ? devrec->iface : 0);
    int r = c.enter(false, false);
    if (r)
        return c.done(r);
    if (!devrec)
        return c.done(M730_ERR_NULL_POINTER);
    syncPersistedState();
    std::shared_ptr<Module> mod;
    {
        Sim &s = Sim::get();
        std::lock_guard<std::mutex> lk(s.mtx);
        int id = recordModuleId(devrec);
        for (auto &m : s.modules) {
            // With a known id only that module is considered; otherwise every module is tried.
            if (id ? m->id != id : false)
                continue;
            // The fields are compared with strncmp over their fixed sizes, so record text that
            // fills its whole field without a NUL still matches.
            if (strncmp(devrec->serial, m->d.serial.c_str(), M730_SERIAL_SIZE) != 0 ||
                strncmp(devrec->devname, caps(m->d.model).name, M730_DEVNAME_SIZE) != 0)
                continue;
            mod = m;
            break;
        }
    }
    if (!mod)
        return c.done(M730_ERR_DEVICE_NOT_FOUND);
    c.mod = mod;
    {
        std::lock_guard<std::mutex> ml(mod->mtx);
        // Ethernet also requires that the interface is enabled and that the record's address
        // equals the module's current address.
        bool ifaceOk = (devrec->iface == M730_IFACE_USB && mod->d.usb) ||
                       (devrec->iface == M730_IFACE_PCI && mod->d.pci) ||
                       (devrec->iface == M730_IFACE_ETH && mod->d.eth && mod->d.ethEnabled &&
                        devrec->ip_addr == mod->d.ipAddr);
        if (!mod->present || !ifaceOk)
            return c.done(M730_ERR_DEVICE_NOT_FOUND);
        if (mod->bootloader)
            return c.done(M730_ERR_BOOTLOADER);
    }
    r = c.enterModule(mod);
    if (r)
        return c.done(r);
    // Reopening on a handle that is already open closes the previous module first. If that is the
    // same module and this handle was its only opener, its running streams stop before the count
    // is raised again.
    std::shared_ptr<Module> prev;
    {
        Sim &s = Sim::get();
        std::lock_guard<std::mutex> lk(s.mtx);
        if (c.hnd->opened)
            prev = c.hnd->mod;
        c.hnd->opened = false;
    }
    if (prev) {
        std::lock_guard<std::mutex> ml(prev->mtx);
        closeLocked(*prev);
    }
    {
        std::lock_guard<std::mutex> ml(mod->mtx);
        mod->openCount++;
    }
    {
        Sim &s = Sim::get();
        std::lock_guard<std::mutex> lk(s.mtx);
        c.hnd->mod = mod;
        c.hnd->opened = true;
    }
    return c.done(0);
}

// Closing a handle that is not open still succeeds. Only a handle that was open gives up its
// module reference.
extern "C" int M730_Close(t_m730_hnd hnd)
{
    ApiCall c("M730_Close", hnd);
    int r = c.enter(false);
    if (r)
        return c.done(r);
    bool wasOpen;
    {
        Sim &s = Sim::get();
        std::lock_guard<std::mutex> lk(s.mtx);
        wasOpen = c.hnd->opened;
        c.hnd->opened = false;
    }
    if (wasOpen && c.mod) {
        std::lock_guard<std::mutex> ml(c.mod->mtx);
        closeLocked(*c.mod);
    }
    return c.done(0);
}

extern "C" int M730_GetDevInfo(t_m730_hnd hnd, t_m730_info *info)
{
    ApiCall c("M730_GetDevInfo", hnd);
    int r = c.enter(true);
    if (r)
        return c.done(r);
    if (!info)
        return c.done(M730_ERR_NULL_POINTER);
    std::lock_guard<std::mutex> ml(c.mod->mtx);
    memset(info, 0, sizeof *info);
    copyText(info->serial, sizeof info->serial, c.mod->d.serial);
    info->devflags = c.mod->d.devflags;
    info->fpga_ver = c.mod->d.fpgaVer;
    info->plda_ver = c.mod->d.pldaVer;
    // P730 modules always report an MCU firmware version of 0.
    info->mcu_firmware_ver = c.mod->d.model == Model::P730 ? 0 : c.mod->d.mcuVer;
    c.args("serial=%s devflags=0x%x", info->serial, info->devflags);
    return c.done(0);
}

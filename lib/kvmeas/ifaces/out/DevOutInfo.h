#ifndef KVMEAS_DEVOUTINFO_H
#define KVMEAS_DEVOUTINFO_H

namespace KvMeas {

class Unit;

// Output capabilities of a device type; a type information class inherits it.
class DevOutInfo {
public:
    virtual bool outDacSyncSupport() const = 0;
    virtual bool outDigSyncSupport() const = 0;
    virtual bool outDacAsyncSupport() const = 0;
    virtual bool outDigAsyncSupport() const = 0;
    virtual bool outDacSyncModeCfgPerCh() const = 0;
    virtual bool outSyncRamModeIsConfigurable() const = 0;
    virtual bool outSyncChGenModeIsConfigurable() const = 0;
    virtual double outSyncGenFreqMax() const = 0;
    virtual bool outSyncPresetSupport() const = 0;
    virtual int outDacChannelsCnt() const = 0;
    virtual int outDigChannelsCnt() const = 0;
    virtual const Unit *outDacUnit(int ch) const;
    virtual double outDacMaxVal(int ch) const = 0;
    virtual double outDacMinVal(int ch) const = 0;

protected:
    // Destroyed only as part of the type information object.
    ~DevOutInfo() = default;
};

} // namespace KvMeas

#endif

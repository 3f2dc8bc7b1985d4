/*
 * Declares the ADC capabilities interface; the unit defaults to volts, with a single unit mode.
 */
#ifndef KVMEAS_DEVADCINFO_H
#define KVMEAS_DEVADCINFO_H

namespace KvMeas {

class Unit;

// ADC capabilities of a device model.
class DevAdcInfo {
public:
    enum AdcType {
        AdcTypeParallel = 0,
        // A sequential ADC shares its rate among the enabled channels and gives each a time shift
        // by its frame position, as DevAdcConfig derives.
        AdcTypeSequential = 1
    };

    virtual AdcType adcType() const = 0;
    virtual int adcChannelsCnt() const = 0;
    virtual double adcFreqMax() const = 0;
    virtual double RefFreqInternal() const = 0;
    virtual bool adcIsChFreqConfigurable() const = 0;
    virtual int adcRangesCnt(int unit_mode) const = 0;
    virtual double adcRangeMaxVal(int range, int unit_mode) const = 0;
    virtual double adcRangeMinVal(int range, int unit_mode) const = 0;
    virtual const Unit *adcChUnit(int ch, int unit_mode) const;
    // Unit modes default to one, mode 0.
    virtual int adcUnitModesCnt() const { return 1; }

protected:
    ~DevAdcInfo() = default;
};

} // namespace KvMeas

#endif

/*
 * Decodes a module's device-flags word into capability booleans and a DAC type. It answers the
 * family's ADC and output queries from these flags or from fixed values: 32 sequential channels, a
 * top rate of 2 MHz, six symmetric input ranges and 16 digital outputs. DAC output and its two
 * channels appear only when the DAC flag is set. The model type-info classes derive from this
 * class and build their modification names from the same flags.
 */
#ifndef KVMEAS_M730TYPEINFO_H
#define KVMEAS_M730TYPEINFO_H

#include "devs/DeviceTypeInfo.h"
#include "ifaces/in/DevAdcInfo.h"
#include "ifaces/out/DevOutInfo.h"

namespace KvMeas {

// Capabilities of a family module, read from the device-flags word that the
// module reports.
class m730TypeInfo : public DeviceTypeInfo, public DevAdcInfo, public DevOutInfo {
public:
    // Bits of the device-flags word; for example, 0x307 sets Dac, Gal, Bf, Usb and Eth.
    enum DevFlags : unsigned {
        DevFlagDac = 0x1,
        DevFlagGal = 0x2,
        DevFlagBf = 0x4,
        // Two-bit DAC type field in bits 6 and 7, shifted down by the constructor: 0x80 gives
        // dacType 2.
        DevFlagDacTypeMask = 0xC0,
        DevFlagUsb = 0x100,
        DevFlagEth = 0x200,
        DevFlagPci = 0x400,
        DevFlagIndustrial = 0x8000
    };

    static constexpr int adc_channels_cnt = 32;

    explicit m730TypeInfo(unsigned devflags);

    static const m730TypeInfo *defaultInfo();

    bool galPresent() const { return m_gal_present; }
    bool dacPresent() const { return m_dac_present; }
    bool bfPresent() const { return m_bf_present; }
    bool ethPresent() const { return m_eth_present; }
    bool industrial() const { return m_industrial; }
    int dacType() const { return m_dac_type; }

    QString deviceTypeName() const override;
    // The object is its own ADC and output info, so both return this.
    const DevAdcInfo *adc() const override { return this; }
    const DevOutInfo *out() const override { return this; }

    AdcType adcType() const override { return AdcTypeSequential; }
    int adcChannelsCnt() const override { return adc_channels_cnt; }
    double adcFreqMax() const override { return 2000000.; }
    double RefFreqInternal() const override { return 2000000.; }
    bool adcIsChFreqConfigurable() const override { return true; }
    int adcRangesCnt(int unitMode) const override;
    double adcRangeMaxVal(int range, int unitMode) const override;
    double adcRangeMinVal(int range, int unitMode) const override;

    // DAC output, sync or async, follows the DAC flag, while digital output is always reported as
    // supported.
    bool outDacSyncSupport() const override { return m_dac_present; }
    bool outDigSyncSupport() const override { return true; }
    bool outDacAsyncSupport() const override { return m_dac_present; }
    bool outDigAsyncSupport() const override { return true; }
    bool outDacSyncModeCfgPerCh() const override { return true; }
    bool outSyncRamModeIsConfigurable() const override { return true; }
    bool outSyncChGenModeIsConfigurable() const override { return false; }
    double outSyncGenFreqMax() const override { return 1000000.; }
    bool outSyncPresetSupport() const override { return true; }
    // No DAC flag gives 0 channels, so a loop over the DAC channels does nothing.
    int outDacChannelsCnt() const override { return m_dac_present ? 2 : 0; }
    int outDigChannelsCnt() const override { return 16; }
    double outDacMaxVal(int ch) const override;
    double outDacMinVal(int ch) const override;

protected:
    // Modification name shared by the USB/Ethernet models (N730, R36).
    QString usbEthModificationName(const QString &model) const;

private:
    // Fixed at construction from the flags; the class has no setters.
    bool m_gal_present;
    bool m_dac_present;
    bool m_bf_present;
    bool m_eth_present;
    bool m_industrial;
    int m_dac_type;
};

} // namespace KvMeas

#endif

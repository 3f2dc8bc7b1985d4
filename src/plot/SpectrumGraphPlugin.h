#ifndef KVMEASSTUDIO_SPECTRUMGRAPHPLUGIN_H
#define KVMEASSTUDIO_SPECTRUMGRAPHPLUGIN_H

#include "DataBlockProcessPlugin.h"

namespace KvMeasStudio {

class Plot;

// Draws each channel's last spectrum in dB relative to a sine that fills the
// channel's input range, one graph per channel. Needs the spectrum plug-in.
class SpectrumGraphPlugin : public DataBlockProcessPlugin {
    Q_OBJECT
public:
    explicit SpectrumGraphPlugin(QObject *parent);
    ~SpectrumGraphPlugin() override;

    static QString typePluginName() { return QStringLiteral("SpectrumGraphPlugin"); }
    static QString param_spectrumGraphData() { return QStringLiteral("SpectrumGraphData"); }
    // Level of an empty bin, which has no finite logarithm.
    static constexpr double floorLevelDb = -300.0;

    Plot *plot() const { return m_plot; }

    void procStartPrepare() override;
    void procStop() override;
    void procClear() override;
    void retranslate() override;
    QStringList procPluginDependencyNames() const override;

    void blockProcess(QSharedPointer<DataBlock> block) override;
    void blockShowResult(QSharedPointer<DataBlock> block) override;
    void blockDropResult(QSharedPointer<DataBlock> block) override;

protected:
    void procProtLoadSettings(QSettings &set) override;
    void procProtSaveSettings(QSettings &set) override;
    void procProtSetEnabled(bool enabled) override;

private slots:
    void onChannelVisabilityChanged(bool visible);

private:
    Plot *m_plot;
    // Without a central layout to take it (tests), the plug-in keeps it.
    bool m_ownsPlot;
};

} // namespace KvMeasStudio

#endif

#ifndef KVMEASSTUDIO_SPECTRUMGRAPHPLUGIN_H
#define KVMEASSTUDIO_SPECTRUMGRAPHPLUGIN_H

#include "ChannelGraphs.h"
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
    Plot *plot() const { return m_plot; }

    // The block's spectrum in dB of the channel's range against frequency,
    // reduced to the plot's pixel columns; empty bins, which have no level,
    // are left out. Null without a spectrum. Any thread.
    ChannelGraphs::PointMap pointMap(const DataBlock &block) const;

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
    void rebuildGraphs();

private:
    Plot *m_plot;
    // Without a central layout to take it (tests), the plug-in keeps it.
    bool m_ownsPlot;
};

} // namespace KvMeasStudio

#endif

#ifndef KVMEASSTUDIO_BLOCKTIMEGRAPHPLUGIN_H
#define KVMEASSTUDIO_BLOCKTIMEGRAPHPLUGIN_H

#include "ChannelGraphs.h"
#include "DataBlockProcessPlugin.h"

namespace KvMeasStudio {

class Plot;

// Draws each channel's last block against time in milliseconds, one graph
// per channel. The point maps are built in the block-processing thread.
class BlockTimeGraphPlugin : public DataBlockProcessPlugin {
    Q_OBJECT
public:
    explicit BlockTimeGraphPlugin(QObject *parent);
    ~BlockTimeGraphPlugin() override;

    static QString typePluginName() { return QStringLiteral("BlockTimeGraphPlugin"); }
    static QString param_timeGraphData() { return QStringLiteral("timeGraphData"); }

    Plot *plot() const { return m_plot; }

    // The block's points against time from the channel's time shift, reduced
    // to the plot's pixel columns; any thread.
    ChannelGraphs::PointMap pointMap(const DataBlock &block) const;

    void procStartPrepare() override;
    void procStop() override;
    void procClear() override;
    void retranslate() override;

    void blockProcess(QSharedPointer<DataBlock> block) override;
    void blockShowResult(QSharedPointer<DataBlock> block) override;
    void blockDropResult(QSharedPointer<DataBlock> block) override;

protected:
    void procProtLoadSettings(QSettings &set) override;
    void procProtSaveSettings(QSettings &set) override;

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

/*
 * Plots each channel's latest block against time in milliseconds. The constructor makes the plot
 * and rebuilds the graphs whenever its pixel columns change. procStartPrepare adds one graph per
 * channel. blockProcess builds a point map and parks it on the block under param_timeGraphData.
 * blockShowResult then hands that map to the channel's graph, and blockDropResult discards it.
 * procClear removes the graphs.
 */
#include "BlockTimeGraphPlugin.h"

#include "DataBlock.h"
#include "KvMeasStudioPlot.h"
#include "in/ChannelInfo.h"

#include <QSettings>

namespace KvMeasStudio {

BlockTimeGraphPlugin::BlockTimeGraphPlugin(QObject *parent)
    : DataBlockProcessPlugin(typePluginName(), true, parent), m_plot(nullptr), m_ownsPlot(false)
{
    // The point map type is registered so that maps can be carried in the blocks' QVariant
    // parameters.
    ChannelGraphs::registerPointMapType();
    // m_ownsPlot becomes true only when no main layout took the plot, and the destructor deletes
    // the plot only in that case.
    m_plot = ChannelGraphs::createPlot(&m_ownsPlot);
    connect(m_plot, &Plot::pixelGridChanged, this, &BlockTimeGraphPlugin::rebuildGraphs);
    retranslate();
}

BlockTimeGraphPlugin::~BlockTimeGraphPlugin()
{
    if (m_ownsPlot)
        delete m_plot;
}

void BlockTimeGraphPlugin::procStartPrepare()
{
    // This plug-in is the receiver, so channel visibility changes arrive at
    // onChannelVisabilityChanged.
    ChannelGraphs::addGraphs(m_plot, this);
}

void BlockTimeGraphPlugin::procStop()
{
    // The last curves stay on screen.
}

void BlockTimeGraphPlugin::procClear()
{
    // The graphs are removed and a full redraw is asked for, so the empty plot shows.
    m_plot->clearGraphs();
    m_plot->requestRelpot();
}

void BlockTimeGraphPlugin::retranslate()
{
    m_plot->xAxis->setLabel(tr("Time, ms"));
    m_plot->yAxis->setLabel(tr("Amplitude, V"));
    m_plot->requestRelpot();
}

void BlockTimeGraphPlugin::procProtLoadSettings(QSettings &set)
{
    // These defaults autoscale both axes with fixed ranges of 0..100 ms and -10..10 V, and they
    // remain for any stored bound that is missing, not finite or unusable.
    PlotConfigDialog::Config def;
    def.x.autoScale = true;
    def.x.min = 0;
    def.x.max = 100;
    def.y.autoScale = true;
    def.y.min = -10;
    def.y.max = 10;
    m_plot->loadConfig(set, QStringLiteral("timePlot"), &def);
    // The configuration dialog opened by a double click gets 3 decimals for x and 5 for y.
    m_plot->setCfgDecimals(3, 5);
    m_plot->xAxis->grid()->setSubGridVisible(true);
}

void BlockTimeGraphPlugin::procProtSaveSettings(QSettings &set)
{
    m_plot->saveConfig(set);
}

ChannelGraphs::PointMap BlockTimeGraphPlugin::pointMap(const DataBlock &block) const
{
    const QSharedPointer<ChannelInfo> ch = block.channel();
    // A block with no channel gets a null map, so blockProcess stores nothing for it.
    if (!ch)
        return ChannelGraphs::PointMap();
    // Every block is drawn from the channel's time shift, so each new one
    // replaces the last over the same x range.
    const double shift = ch->timeShift();
    const double dt = block.dt();
    const QVector<double> vals = block.values();
    // Times are passed in milliseconds, and the returned indices select which values to draw. For
    // example, with shift 0.002 s and dt 0.0001 s, value i lands at 2 + 0.1*i ms.
    const QVector<int> kept =
        PixelColumns::keep(vals.constData(), vals.size(), shift * 1000.0, dt * 1000.0, m_plot->pixelColumns().get());
    QVector<QCPGraphData> points(kept.size());
    for (int k = 0; k < kept.size(); ++k) {
        const int i = kept.at(k);
        points[k] = QCPGraphData((shift + i * dt) * 1000.0, vals.at(i));
    }
    ChannelGraphs::PointMap map = ChannelGraphs::PointMap::create();
    map->set(points, dt > 0);
    return map;
}

void BlockTimeGraphPlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    const ChannelGraphs::PointMap map = pointMap(*block);
    // With a null map the block carries no parameter, and blockShowResult later finds nothing to
    // show.
    if (map)
        ChannelGraphs::storePointMap(*block, param_timeGraphData(), map);
}

void BlockTimeGraphPlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    // showPointMap takes the map off the block, so each map is shown at most once.
    ChannelGraphs::showPointMap(m_plot, *block, param_timeGraphData());
}

void BlockTimeGraphPlugin::blockDropResult(QSharedPointer<DataBlock> block)
{
    ChannelGraphs::dropPointMap(*block, param_timeGraphData());
}

void BlockTimeGraphPlugin::onChannelVisabilityChanged(bool visible)
{
    // sender() is the ChannelInfo connected in addGraphs.
    ChannelGraphs::setGraphVisible(m_plot, sender(), visible);
}

void BlockTimeGraphPlugin::rebuildGraphs()
{
    // This runs only while the plug-in is enabled, and it builds the maps from the receive
    // plug-in's last blocks in the GUI thread.
    if (procEnabled())
        ChannelGraphs::rebuildFromLastBlocks(m_plot, [this](const DataBlock &b) { return pointMap(b); });
}

} // namespace KvMeasStudio

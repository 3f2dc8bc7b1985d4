/*
 * Helpers shared by the graph plug-ins. createPlot puts a plot in the main layout, and addGraphs
 * gives it one graph per channel. The point maps built off the GUI thread travel as block
 * parameters: storePointMap puts them on, and showPointMap and dropPointMap take them off. Graph i
 * is taken as the graph of the channel numbered i, and each use checks that number against
 * graphCount, skipping channels that have no graph.
 */
#include "ChannelGraphs.h"

#include "DataBlock.h"
#include "Environment.h"
#include "in/ChannelInfo.h"
#include "in/InDataChannelsConfig.h"
#include "proc/AdcBlockReceivePlugin.h"

#include <QMetaType>
#include <QPen>
#include <QVBoxLayout>

namespace KvMeasStudio {

void ChannelGraphs::registerPointMapType()
{
    // The type is registered under its spelled-out type name, which is the name it has in
    // string-based signal and slot signatures.
    qRegisterMetaType<PointMap>("QSharedPointer<QCPGraphDataContainer>");
}

Plot *ChannelGraphs::createPlot(bool *owned)
{
    // The plot is created without a parent; adding it to the layout reparents it into the main
    // widget.
    Plot *plot = new Plot(nullptr);
    QVBoxLayout *lout = Environment::instance()->mainWidgetLout();
    if (lout)
        lout->addWidget(plot, 0);
    *owned = !lout;
    return plot;
}

void ChannelGraphs::addGraphs(Plot *plot, QObject *receiver)
{
    const QVector<QSharedPointer<ChannelInfo> > channels = Environment::instance()->channelsConfig()->channels();
    for (const QSharedPointer<ChannelInfo> &ch : channels) {
        QCPGraph *graph = plot->addGraph();
        // graphLayer puts eight graphs on each buffered layer: with ten channels, graphs 0..7 go
        // on graphs0 and graphs 8 and 9 on graphs1, so new data redraws only its own group.
        graph->setLayer(plot->graphLayer(plot->graphCount() - 1));
        graph->setName(ch->uniqueName());
        graph->setPen(QPen(ch->color()));
        graph->setVisible(ch->visible());
        // The string-based connection requires the receiver to declare the
        // onChannelVisabilityChanged(bool) slot.
        QObject::connect(ch.data(), SIGNAL(visibilityChanged(bool)), receiver, SLOT(onChannelVisabilityChanged(bool)));
    }
}

void ChannelGraphs::setGraphVisible(Plot *plot, QObject *channel, bool visible)
{
    ChannelInfo *ch = qobject_cast<ChannelInfo *>(channel);
    // A sender that is not a ChannelInfo, or a channel number without a graph, is ignored.
    if (!ch || ch->num() < 0 || ch->num() >= plot->graphCount())
        return;
    plot->graph(ch->num())->setVisible(visible);
    plot->requestRelpot();
}

namespace {
// A graph with a point or more per pixel column is a dense band whichever
// way it is drawn; without antialiasing it costs a third of the time.
void setGraphData(Plot *plot, QCPGraph *graph, const ChannelGraphs::PointMap &map)
{
    graph->setData(map);
    // Antialiasing stays on only for fewer points than the axis rect is wide: at 800 pixels, 500
    // points are antialiased and 1200 points are not.
    graph->setAntialiased(map->size() < plot->xAxis->axisRect()->width());
}
} // namespace

void ChannelGraphs::storePointMap(DataBlock &block, const QString &name, const PointMap &map)
{
    // The block stores the shared pointer, so the points themselves are not copied.
    block.setParameter(name, QVariant::fromValue(map));
}

void ChannelGraphs::showPointMap(Plot *plot, DataBlock &block, const QString &name)
{
    if (!block.hasParameter(name))
        return;
    const PointMap map = block.parameter(name).value<PointMap>();
    // The parameter is removed before the checks below, so a map that has no graph does not stay
    // on the block.
    block.removeParameter(name);
    const QSharedPointer<ChannelInfo> ch = block.channel();
    if (!map || !ch || ch->num() < 0 || ch->num() >= plot->graphCount())
        return;
    setGraphData(plot, plot->graph(ch->num()), map);
    // Only the layer group of this graph is marked for redrawing.
    plot->requestGraphRedraw(plot->graph(ch->num()));
}

void ChannelGraphs::dropPointMap(DataBlock &block, const QString &name)
{
    block.removeParameter(name);
}

void ChannelGraphs::rebuildFromLastBlocks(Plot *plot, const std::function<PointMap(const DataBlock &)> &build)
{
    auto *receiver = qobject_cast<AdcBlockReceivePlugin *>(
        Environment::instance()->plugin(AdcBlockReceivePlugin::typePluginName()));
    // Without the receive plug-in there are no last blocks, and nothing is rebuilt.
    if (!receiver)
        return;
    const QList<QSharedPointer<DataBlock> > blocks = receiver->lastDataBlocks();
    for (const QSharedPointer<DataBlock> &block : blocks) {
        // Null blocks and blocks whose channel has no graph are skipped.
        const QSharedPointer<ChannelInfo> ch = block ? block->channel() : QSharedPointer<ChannelInfo>();
        if (!ch || ch->num() < 0 || ch->num() >= plot->graphCount())
            continue;
        // build runs here, in the calling GUI thread, and a null map leaves the graph as it was.
        const PointMap map = build(*block);
        if (!map)
            continue;
        setGraphData(plot, plot->graph(ch->num()), map);
        plot->requestGraphRedraw(plot->graph(ch->num()));
    }
}

} // namespace KvMeasStudio

#ifndef KVMEASSTUDIO_CHANNELGRAPHS_H
#define KVMEASSTUDIO_CHANNELGRAPHS_H

#include <QSharedPointer>
#include <QString>
#include <functional>

#include "KvMeasStudioPlot.h"

class QObject;

namespace KvMeasStudio {

class DataBlock;

// What both graph plug-ins do with their plot: one graph per acquired
// channel (graph i belongs to the channel numbered i), and the hand-over of
// point maps built in the block-processing thread to those graphs.
class ChannelGraphs {
public:
    typedef QSharedPointer<QCPGraphDataContainer> PointMap;

    static void registerPointMapType();

    // A plot in the main window's central area, which then owns it; without
    // that area the caller owns it (*owned is set).
    static Plot *createPlot(bool *owned);

    // One graph per channel of the run in the channel's name and colour;
    // each channel's visibility changes reach receiver's
    // onChannelVisabilityChanged(bool).
    static void addGraphs(Plot *plot, QObject *receiver);
    // channel is the sender of a visibility change.
    static void setGraphVisible(Plot *plot, QObject *channel, bool visible);

    static void storePointMap(DataBlock &block, const QString &name, const PointMap &map);
    // Gives the block's point map to its channel's graph and takes it off the
    // block; a map without a graph is dropped with it.
    static void showPointMap(Plot *plot, DataBlock &block, const QString &name);
    static void dropPointMap(DataBlock &block, const QString &name);

    // Builds every channel's graph anew from the channel's last block (GUI
    // thread), as when the plot's pixel columns changed after the maps of
    // those blocks were made.
    static void rebuildFromLastBlocks(Plot *plot, const std::function<PointMap(const DataBlock &)> &build);
};

} // namespace KvMeasStudio

#endif

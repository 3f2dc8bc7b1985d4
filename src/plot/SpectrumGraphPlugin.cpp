/*
 * Turns each block's spectrum into a point map in the processing thread and stores it in the block
 * under param_spectrumGraphData(). In the GUI thread, ChannelGraphs then shows that map on the
 * plot or drops it. When the plot's pixel columns change, the maps of the last blocks are built
 * again by the same pointMap(), so that the curves match the new columns.
 */
#include "SpectrumGraphPlugin.h"

#include "DataBlock.h"
#include "KvMeasStudioPlot.h"
#include "in/ChannelInfo.h"
#include "proc/SpectrumPlugin.h"

#include <QSettings>
#include <cmath>

namespace KvMeasStudio {

SpectrumGraphPlugin::SpectrumGraphPlugin(QObject *parent)
    : DataBlockProcessPlugin(typePluginName(), true, parent), m_plot(nullptr), m_ownsPlot(false)
{
    // The point-map type is registered before any block can carry one.
    ChannelGraphs::registerPointMapType();
    m_plot = ChannelGraphs::createPlot(&m_ownsPlot);
    // Curves that were reduced to the old columns are redone once the new ones settle.
    connect(m_plot, &Plot::pixelGridChanged, this, &SpectrumGraphPlugin::rebuildGraphs);
    retranslate();
}

SpectrumGraphPlugin::~SpectrumGraphPlugin()
{
    // A plot that a layout took belongs to that layout and is not deleted here.
    if (m_ownsPlot)
        delete m_plot;
}

void SpectrumGraphPlugin::procStartPrepare()
{
    ChannelGraphs::addGraphs(m_plot, this);
}

void SpectrumGraphPlugin::procStop()
{
    // The last curves stay on screen.
}

void SpectrumGraphPlugin::procClear()
{
    m_plot->clearGraphs();
    // The cleared plot shows on the next coalesced redraw.
    m_plot->requestRelpot();
}

void SpectrumGraphPlugin::retranslate()
{
    m_plot->xAxis->setLabel(tr("Frequency, Hz"));
    m_plot->yAxis->setLabel(tr("Spectrum, dB"));
    m_plot->requestRelpot();
}

QStringList SpectrumGraphPlugin::procPluginDependencyNames() const
{
    return QStringList() << SpectrumPlugin::typePluginName();
}

void SpectrumGraphPlugin::procProtLoadSettings(QSettings &set)
{
    // Defaults: x is scaled automatically (0 to 100000 Hz when fixed), and y is fixed from -140 to
    // 0 dB. Keys stored under "fftPlot" override them.
    PlotConfigDialog::Config def;
    def.x.autoScale = true;
    def.x.min = 0;
    def.x.max = 100000;
    def.y.autoScale = false;
    def.y.min = -140;
    def.y.max = 0;
    m_plot->loadConfig(set, QStringLiteral("fftPlot"), &def);
    m_plot->setCfgDecimals(3, 2);
    m_plot->xAxis->grid()->setSubGridVisible(true);
}

void SpectrumGraphPlugin::procProtSaveSettings(QSettings &set)
{
    m_plot->saveConfig(set);
}

void SpectrumGraphPlugin::procProtSetEnabled(bool enabled)
{
    m_plot->setVisible(enabled);
}

ChannelGraphs::PointMap SpectrumGraphPlugin::pointMap(const DataBlock &block) const
{
    if (!block.hasParameter(SpectrumPlugin::param_spectrum()))
        return ChannelGraphs::PointMap();
    const QSharedPointer<QVector<double> > spectrum =
        block.parameter(SpectrumPlugin::param_spectrum()).value<QSharedPointer<QVector<double> > >();
    const double df = block.parameter(SpectrumPlugin::param_df()).toDouble();
    const QSharedPointer<ChannelInfo> ch = block.channel();
    if (!spectrum || !ch)
        return ChannelGraphs::PointMap();
    // 0 dB is the RMS value of a sine that fills the channel's input range.
    const double range = ch->rangeMaxVal();
    if (!(range > 0))
        return ChannelGraphs::PointMap();
    // refRms is the range divided by √2. Example: a range of 10 gives refRms ≈ 7.071, so an
    // amplitude of 7.071 maps to 0 dB and 0.07071 maps to -40 dB.
    const double refRms = range / 1.4142135623730951;

    // The level is monotonic in the amplitude, so the columns' extremes are
    // chosen on the amplitudes and only they go through the logarithm.
    const QVector<int> kept =
        PixelColumns::keepPositive(spectrum->constData(), spectrum->size(), 0.0, df, m_plot->pixelColumns().get());
    QVector<QCPGraphData> points(kept.size());
    for (int k = 0; k < kept.size(); ++k) {
        const int i = kept.at(k);
        points[k] = QCPGraphData(i * df, 20.0 * std::log10(spectrum->at(i) / refRms));
    }
    ChannelGraphs::PointMap map = ChannelGraphs::PointMap::create();
    map->set(points, df > 0);
    return map;
}

void SpectrumGraphPlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    const ChannelGraphs::PointMap map = pointMap(*block);
    // No map is built when there is no spectrum, no channel or no positive range, and then nothing
    // is stored.
    if (map)
        ChannelGraphs::storePointMap(*block, param_spectrumGraphData(), map);
}

void SpectrumGraphPlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    ChannelGraphs::showPointMap(m_plot, *block, param_spectrumGraphData());
}

void SpectrumGraphPlugin::blockDropResult(QSharedPointer<DataBlock> block)
{
    ChannelGraphs::dropPointMap(*block, param_spectrumGraphData());
}

void SpectrumGraphPlugin::onChannelVisabilityChanged(bool visible)
{
    // sender() names the channel whose graph is shown or hidden.
    ChannelGraphs::setGraphVisible(m_plot, sender(), visible);
}

void SpectrumGraphPlugin::rebuildGraphs()
{
    // A disabled plug-in skips the rebuild.
    if (procEnabled())
        ChannelGraphs::rebuildFromLastBlocks(m_plot, [this](const DataBlock &b) { return pointMap(b); });
}

} // namespace KvMeasStudio

#include "SpectrumGraphPlugin.h"

#include "ChannelGraphs.h"
#include "DataBlock.h"
#include "KvMeasStudioPlot.h"
#include "devs/Device.h"
#include "ifaces/in/DevAdc.h"
#include "ifaces/in/DevAdcConfig.h"
#include "in/ChannelInfo.h"
#include "proc/SpectrumPlugin.h"

#include <QSettings>
#include <cmath>

namespace KvMeasStudio {

SpectrumGraphPlugin::SpectrumGraphPlugin(QObject *parent)
    : DataBlockProcessPlugin(typePluginName(), true, parent), m_plot(nullptr), m_ownsPlot(false)
{
    ChannelGraphs::registerPointMapType();
    m_plot = ChannelGraphs::createPlot(&m_ownsPlot);
    retranslate();
}

SpectrumGraphPlugin::~SpectrumGraphPlugin()
{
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

void SpectrumGraphPlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    if (!block->hasParameter(SpectrumPlugin::param_spectrum()))
        return;
    const QSharedPointer<QVector<double> > spectrum =
        block->parameter(SpectrumPlugin::param_spectrum()).value<QSharedPointer<QVector<double> > >();
    const double df = block->parameter(SpectrumPlugin::param_df()).toDouble();
    const QSharedPointer<ChannelInfo> ch = block->channel();
    if (!spectrum || !ch)
        return;
    const QSharedPointer<KvMeas::Device> dev = ch->device();
    KvMeas::DevAdc *adc = dev ? dev->devAdc() : nullptr;
    const KvMeas::DevAdcConfig *adcCfg = adc ? adc->adcConfig() : nullptr;
    if (!adcCfg)
        return;
    const int adcCh = adcCfg->adcChNum(ch->devChIdx());
    if (adcCh < 0)
        return;
    // 0 dB is the RMS value of a sine that fills the channel's input range.
    const double range = adcCfg->adcChRangeMaxVal(adcCh);
    if (!(range > 0))
        return;
    const double refRms = range / 1.4142135623730951;
    // An empty bin would lie at minus infinity and defeat the autoscale.
    const double floorRatio = std::pow(10.0, floorLevelDb / 20.0);

    QVector<QCPGraphData> points(spectrum->size());
    for (int i = 0; i < spectrum->size(); ++i) {
        const double ratio = spectrum->at(i) / refRms;
        const double level = ratio > floorRatio ? 20.0 * std::log10(ratio) : floorLevelDb;
        points[i] = QCPGraphData(i * df, level);
    }
    ChannelGraphs::PointMap map = ChannelGraphs::PointMap::create();
    map->set(points, df > 0);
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
    ChannelGraphs::setGraphVisible(m_plot, sender(), visible);
}

} // namespace KvMeasStudio

#include "ACDCEstimatePlugin.h"

#include "ChannelSignalParamPanel.h"
#include "DataBlock.h"
#include "Environment.h"
#include "proc/BlockMathCache.h"

#include <limits>

namespace KvMeasStudio {

namespace {
double blockValue(const DataBlock &block, const QString &name)
{
    // An absent figure is shown as an empty cell, never as 0.
    return block.hasParameter(name) ? block.parameter(name).toDouble() : std::numeric_limits<double>::quiet_NaN();
}
} // namespace

ACDCEstimatePlugin::ACDCEstimatePlugin(QObject *parent)
    : DataBlockProcessPlugin(typePluginName(), true, parent), m_param_id_dc(-1), m_param_id_ac(-1)
{
    ChannelSignalParamPanel *panel = Environment::instance()->chSignalParamsPanel();
    if (panel) {
        m_param_id_dc = panel->addParam(QStringLiteral("DC"));
        m_param_id_ac = panel->addParam(QStringLiteral("AC"));
    }
}

void ACDCEstimatePlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    const QVector<double> vals = block->values();
    if (vals.isEmpty())
        return;
    // The same window and arithmetic as numra_acdc_estimation, without a
    // window allocated for every block; the weighted sum comes from the
    // pass that also windows the block for its spectrum.
    BlockMathCache::WindowedBlock w;
    if (!BlockMathCache::forCurrentThread().windowedBlock(vals, NUMRA_WINTYPE_BH_4TERM, &w))
        return;
    double dc = 0;
    double ac = 0;
    if (numra_acdc_estimation_from_sum(vals.constData(), w.win, w.weightedSum, &dc, &ac) != 0)
        return;
    block->setParameter(param_ac(), ac);
    block->setParameter(param_dc(), dc);
}

void ACDCEstimatePlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    ChannelSignalParamPanel *panel = Environment::instance()->chSignalParamsPanel();
    if (!panel)
        return;
    panel->setParam(block->channel(), m_param_id_dc, blockValue(*block, param_dc()), 'f', 6);
    panel->setParam(block->channel(), m_param_id_ac, blockValue(*block, param_ac()), 'f', 6);
}

} // namespace KvMeasStudio

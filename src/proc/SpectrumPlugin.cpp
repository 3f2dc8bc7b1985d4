#include "SpectrumPlugin.h"

#include "ChannelSignalParamPanel.h"
#include "DataBlock.h"
#include "Environment.h"
#include "in/InDataChannelsConfig.h"
#include "proc/BlockMathCache.h"

#include <QMetaType>
#include <cmath>
#include <limits>

namespace KvMeasStudio {

namespace {
// The fundamental and the harmonics 2 to 5.
const int harmonicsCnt = 6;
} // namespace

SpectrumPlugin::SpectrumPlugin(QObject *parent)
    : DataBlockProcessPlugin(typePluginName(), true, parent), m_win_type(NUMRA_WINTYPE_BH_4TERM),
      m_param_id_peak_freq(-1), m_param_id_peak_amp(-1), m_param_id_snr(-1), m_param_id_thd(-1),
      m_param_id_sinad(-1), m_param_id_sfdr(-1), m_param_id_enob(-1)
{
    qRegisterMetaType<QSharedPointer<QVector<double> > >("QSharedPointer<QVector<double> >");
    ChannelSignalParamPanel *panel = Environment::instance()->chSignalParamsPanel();
    if (panel) {
        m_param_id_peak_freq = panel->addParam(QStringLiteral("Peak Freq"));
        m_param_id_peak_amp = panel->addParam(QStringLiteral("Peak Amp"));
        m_param_id_snr = panel->addParam(QStringLiteral("SNR"));
        m_param_id_thd = panel->addParam(QStringLiteral("THD"));
        m_param_id_sinad = panel->addParam(QStringLiteral("SINAD"));
        m_param_id_sfdr = panel->addParam(QStringLiteral("SFDR"));
        m_param_id_enob = panel->addParam(QStringLiteral("ENOB"));
    }
}

void SpectrumPlugin::procProtSetEnabled(bool enabled)
{
    ChannelSignalParamPanel *panel = Environment::instance()->chSignalParamsPanel();
    if (!panel)
        return;
    const QVector<QSharedPointer<ChannelInfo> > channels = Environment::instance()->channelsConfig()->channels();
    for (int id : {m_param_id_peak_freq, m_param_id_peak_amp, m_param_id_snr, m_param_id_thd, m_param_id_sinad,
                   m_param_id_sfdr, m_param_id_enob}) {
        panel->enableParam(id, enabled);
        // No block updates them while the plug-in is off: when the columns
        // come back they must not show figures of older blocks.
        if (!enabled) {
            for (const QSharedPointer<ChannelInfo> &ch : channels)
                panel->setParam(ch, id, std::numeric_limits<double>::quiet_NaN(), 'f', 0);
        }
    }
}

void SpectrumPlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    const QVector<double> vals = block->values();
    const int n = vals.size();
    if (n < 1)
        return;
    // Cached per block length; the figures are those of the one-shot numra
    // calls, computed on the same window and the same FFT plan type.
    BlockMathCache &cache = BlockMathCache::forCurrentThread();
    BlockMathCache::WindowedBlock w;
    if (!cache.windowedBlock(vals, m_win_type, &w))
        return;
    const t_numra_window_context win = w.win;
    const t_numra_fft_r2c_context fft = w.fft;
    const int bins = n / 2 + 1;
    QVector<double> amp = cache.spectrumBuffers().take(bins);
    if (numra_fft_r2c_calc_amp_pha_spectrum_rms(fft, amp.data(), nullptr) != 0)
        return;
    cache.spectrumBuffers().lend(amp);
    const QSharedPointer<QVector<double> > spectrum(new QVector<double>(std::move(amp)));
    const double df = numra_fft_r2c_context_df(fft, block->dt());
    block->setParameter(param_spectrum(), QVariant::fromValue(spectrum));
    block->setParameter(param_df(), df);

    double peakFreq = 0;
    double peakPower = 0;
    if (numra_find_peak_freq_spectrum(spectrum->constData(), bins, df, -1.0, win, &peakFreq, &peakPower) != 0)
        return;
    // A tone below the first bin the figures accept is seen by the search
    // only through the skirt of its window: neither its frequency nor its
    // amplitude would be right.
    if (!(peakFreq / df + 0.5 >= double(win->params.freq_span)))
        return;
    block->setParameter(param_peakFreq(), peakFreq);
    block->setParameter(param_peakAmp(), std::sqrt(peakPower));

    double snr = 0, thd = 0, sinad = 0, sfdr = 0, enob = 0;
    if (numra_calc_spectrum_params(spectrum->constData(), bins, df, peakFreq, harmonicsCnt, win, &snr, &thd, &sinad,
                                   &sfdr, &enob) != 0)
        return;
    block->setParameter(param_snr(), snr);
    block->setParameter(param_thd(), thd);
    block->setParameter(param_sinad(), sinad);
    block->setParameter(param_sfdr(), sfdr);
    block->setParameter(param_enob(), enob);
}

void SpectrumPlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    ChannelSignalParamPanel *panel = Environment::instance()->chSignalParamsPanel();
    if (!panel)
        return;
    struct Shown {
        QString name;
        int id;
        int decimals;
    };
    const Shown shown[] = {
        {param_peakFreq(), m_param_id_peak_freq, 3}, {param_peakAmp(), m_param_id_peak_amp, 6},
        {param_snr(), m_param_id_snr, 2},            {param_thd(), m_param_id_thd, 2},
        {param_sinad(), m_param_id_sinad, 2},        {param_sfdr(), m_param_id_sfdr, 2},
        {param_enob(), m_param_id_enob, 2},
    };
    for (const Shown &s : shown) {
        // A figure this block could not compute leaves an empty cell rather
        // than an earlier block's value.
        const double v = block->hasParameter(s.name) ? block->parameter(s.name).toDouble()
                                                     : std::numeric_limits<double>::quiet_NaN();
        panel->setParam(block->channel(), s.id, v, 'f', s.decimals);
    }
}

} // namespace KvMeasStudio

/*
 * Declares the spectrum plug-in. blockProcess stores on each block its RMS amplitude spectrum, the
 * bin spacing, the strongest peak and the spectral figures, each under the key its param_ function
 * returns. blockShowResult later reads those keys into the channel signal parameter panel, writing
 * NaN for any that is missing. procProtSetEnabled switches the panel columns and clears them when
 * the plug-in is turned off.
 */
#ifndef KVMEASSTUDIO_SPECTRUMPLUGIN_H
#define KVMEASSTUDIO_SPECTRUMPLUGIN_H

#include <QSharedPointer>
#include <QVector>

#include "DataBlockProcessPlugin.h"

namespace KvMeasStudio {

// RMS amplitude spectrum of every windowed block, its strongest peak and
// the spectral figures SNR, THD, SINAD, SFDR and ENOB.
class SpectrumPlugin : public DataBlockProcessPlugin {
    Q_OBJECT
public:
    explicit SpectrumPlugin(QObject *parent = nullptr);

    static QString typePluginName() { return QStringLiteral("SpectrumPlugin"); }
    // The value is a QSharedPointer<QVector<double>> holding n / 2 + 1 bins for a block of n
    // samples.
    static QString param_spectrum() { return QStringLiteral("Spectrum"); }
    static QString param_df() { return QStringLiteral("df"); }
    static QString param_peakFreq() { return QStringLiteral("PeakFreq"); }
    static QString param_peakAmp() { return QStringLiteral("PeakAmp"); }
    static QString param_snr() { return QStringLiteral("SNR"); }
    static QString param_thd() { return QStringLiteral("THD"); }
    static QString param_sinad() { return QStringLiteral("SINAD"); }
    static QString param_sfdr() { return QStringLiteral("SFDR"); }
    static QString param_enob() { return QStringLiteral("ENOB"); }

    void blockProcess(QSharedPointer<DataBlock> block) override;
    void blockShowResult(QSharedPointer<DataBlock> block) override;

protected:
    void procProtSetEnabled(bool enabled) override;

private:
    // Set once in the constructor to the 4-term Blackman-Harris window.
    const int m_win_type;
    // Panel column ids; they stay -1 when no panel existed at construction.
    int m_param_id_peak_freq;
    int m_param_id_peak_amp;
    int m_param_id_snr;
    int m_param_id_thd;
    int m_param_id_sinad;
    int m_param_id_sfdr;
    int m_param_id_enob;
};

} // namespace KvMeasStudio

// Lets the shared spectrum go into a QVariant through QVariant::fromValue. The constructor also
// registers the type by name at run time.
Q_DECLARE_METATYPE(QSharedPointer<QVector<double> >)

#endif

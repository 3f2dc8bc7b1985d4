#ifndef KVMEAS_OUTSIGNAL_H
#define KVMEAS_OUTSIGNAL_H

#include <QString>

namespace KvMeas {

// A point generator for one output channel. The generation mode gives it the
// frequency it really gets (setRealParams) before it is started and stepped.
class OutSignal {
public:
    OutSignal(const QString &typeName, unsigned min_points, double freq, bool periodStrictPoints);
    virtual ~OutSignal() = default;

    virtual void setRealParams(double sigFreq, double ptFreq);
    virtual void signalGenInit() = 0;
    // False for parameters that must never be generated (a frequency of 0 or
    // below, non-finite numbers); the modes refuse such a signal.
    virtual bool signalParamsValid() const;

    QString typeName() const { return m_typeName; }
    double signalFreq() const { return m_freq; }
    double signalRealFreq() const { return m_real_sig_freq; }
    double signalGenFreq() const { return m_real_pt_freq; }
    unsigned minPoints() const { return m_min_points; }
    bool periodStrictPoints() const { return m_period_strict_pts; }

    static double unspecifiedFreq() { return -1.0; }

protected:
    // Points per period for a real frequency, rounded to nearest and kept in range.
    static quint64 periodPoints(double sigFreq, double ptFreq);
    static bool freqValid(double freq);

private:
    double m_real_sig_freq = 0;
    double m_real_pt_freq = 0;
    unsigned m_min_points;
    double m_freq;
    bool m_period_strict_pts;
    QString m_typeName;
};

} // namespace KvMeas

#endif

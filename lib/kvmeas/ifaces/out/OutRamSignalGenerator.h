#ifndef KVMEAS_OUTRAMSIGNALGENERATOR_H
#define KVMEAS_OUTRAMSIGNALGENERATOR_H

#include <QList>
#include <QSharedPointer>
#include <QVector>
#include "DacSignals/DacSignal.h"
#include "DigSignals/DigSignal.h"
#include "../../Error.h"

namespace KvMeas {

// Fills blocks of points for the signals of one generation: DAC values
// interleaved point by point in signal order, and one word per point with a
// bit per digital line.
class OutRamSignalGenerator {
public:
    OutRamSignalGenerator(QList<QSharedPointer<KvMeas::DacSignal>> dac_signals, QList<int> dac_ch_nums,
                          QList<QSharedPointer<KvMeas::DigSignal>> dig_signals, QList<int> dig_ch_nums);

    int dacSignalsCount() const { return m_dac_signals.size(); }
    int digSignalsCount() const { return m_dig_signals.size(); }
    int dacSignalChannel(int sig_num) const { return m_dac_ch_nums.at(sig_num); }
    int digSignalChannel(int sig_num) const { return m_dig_ch_nums.at(sig_num); }
    QList<QSharedPointer<KvMeas::OutSignal>> allSignals() const { return m_all_signals; }

    void genSignalsInit();
    // Fails only when the block cannot be held in memory.
    Error genNextData(size_t points, QVector<double> &dac_data, QVector<unsigned int> &dig_data);

private:
    QList<QSharedPointer<KvMeas::DacSignal>> m_dac_signals;
    QList<QSharedPointer<KvMeas::DigSignal>> m_dig_signals;
    QList<QSharedPointer<KvMeas::OutSignal>> m_all_signals;
    QList<int> m_dig_ch_nums;
    QList<int> m_dac_ch_nums;
};

} // namespace KvMeas

#endif

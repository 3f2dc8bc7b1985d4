/*
 * Turns the signals of one generation into point blocks for a device. The constructor also merges
 * DAC and digital signals into one list for code that treats them alike. genSignalsInit restarts
 * every signal, and each genNextData call then continues each signal from where the previous call
 * stopped. It writes DAC values interleaved by signal and digital levels as per-line bits.
 */
#include "OutRamSignalGenerator.h"
#include "../../StdErrors.h"

#include <algorithm>
#include <climits>
#include <new>

namespace KvMeas {

namespace {

// A QVector holds at most about 2 GiB; larger blocks are refused up front.
template <typename T>
bool resizeBlock(QVector<T> &vec, quint64 count)
{
    // The 1024 margin keeps the byte size below INT_MAX; for doubles the cap is (INT_MAX - 1024) /
    // 8, about 268 million values.
    const quint64 maxCount = (quint64(INT_MAX) - 1024) / sizeof(T);
    if (count > maxCount)
        return false;
    try {
        // A failed allocation throws bad_alloc, which is turned into false instead of leaving the
        // call.
        vec.resize(static_cast<int>(count));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

} // namespace

OutRamSignalGenerator::OutRamSignalGenerator(QList<QSharedPointer<DacSignal>> dac_signals, QList<int> dac_ch_nums,
                                             QList<QSharedPointer<DigSignal>> dig_signals, QList<int> dig_ch_nums)
    : m_dac_signals(dac_signals), m_dig_signals(dig_signals), m_dig_ch_nums(dig_ch_nums), m_dac_ch_nums(dac_ch_nums)
{
    for (const auto &sig : m_dac_signals)
        m_all_signals.append(sig);
    for (const auto &sig : m_dig_signals)
        m_all_signals.append(sig);
}

void OutRamSignalGenerator::genSignalsInit()
{
    for (const auto &sig : m_dac_signals)
        sig->signalGenInit();
    for (const auto &sig : m_dig_signals)
        sig->signalGenInit();
}

Error OutRamSignalGenerator::genNextData(size_t points, QVector<double> &dac_data, QVector<unsigned int> &dig_data)
{
    const quint64 dacCnt = static_cast<quint64>(m_dac_signals.size());
    if (dacCnt == 0) {
        dac_data.clear();
    } else {
        // Capping points first keeps dacCnt * points well inside 64 bits, since both factors are
        // then at most INT_MAX.
        if (points > quint64(INT_MAX) || !resizeBlock(dac_data, dacCnt * points))
            return StdErrors::OutOfMemory();
        double *out = dac_data.data();
        for (quint64 i = 0; i < dacCnt; ++i) {
            DacSignal *sig = m_dac_signals.at(static_cast<int>(i)).data();
            // With 2 signals, point p of signal 0 goes to 2p and of signal 1 to 2p+1, so the block
            // reads s0,s1,s0,s1 and so on.
            for (quint64 p = 0; p < points; ++p)
                out[i + dacCnt * p] = sig->signalGenNextPoint();
        }
    }

    if (m_dig_signals.isEmpty()) {
        dig_data.clear();
    } else {
        if (!resizeBlock(dig_data, points))
            return StdErrors::OutOfMemory();
        unsigned int *out = dig_data.data();
        // Words start at 0 because each signal only ORs in its own bit.
        std::fill(out, out + points, 0u);
        for (int i = 0; i < m_dig_signals.size(); ++i) {
            DigSignal *sig = m_dig_signals.at(i).data();
            const int line = m_dig_ch_nums.value(i, -1);
            // A word has 32 lines; a signal of another line only advances.
            const unsigned int bit = (line >= 0 && line < 32) ? (1u << line) : 0u;
            for (quint64 p = 0; p < points; ++p) {
                if (sig->signalGenNextPoint() != 0)
                    out[p] |= bit;
            }
        }
    }
    return Error::Success();
}

} // namespace KvMeas

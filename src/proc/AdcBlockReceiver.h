#ifndef KVMEASSTUDIO_ADCBLOCKRECEIVER_H
#define KVMEASSTUDIO_ADCBLOCKRECEIVER_H

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>
#include <atomic>

#include "DataBlock.h"
#include "in/AdcReceiver.h"

namespace KvMeasStudio {

class DataBlock;

// Lives in the block-processing thread: cuts every channel's sample stream
// into blocks of the block time, one at the start of every block interval,
// runs the enabled block plug-ins on them and hands them on.
class AdcBlockReceiver : public QObject {
    Q_OBJECT
public:
    struct ChProcInfo {
        QVector<double> y;         // samples of the block being filled
        quint64 proc_points = 0;   // samples since the first one of the current block
        bool block_sent = false;   // the block is out; skipping to the end of the interval
        double startX = 0;         // time of the block's first sample, s
        bool cap_warned = false;
        quint64 next_idx = 0;      // index of the sample the next chunk should begin with
        bool dropping = false;     // the current block will be dropped whole
        bool has_shown = false;    // a block of the channel went on
        quint64 shown_idx = 0;     // index of the first sample of the last block that went on
    };

    // Data of one receiver queued for cutting at most, in ms of its data, for
    // a block time and interval in ms: a block's own span and the interval
    // after it (at most the larger of the block time and 1 s), so that the
    // analysis of a long block, done when its last chunk comes, holds no
    // receiver back. The receiver keeps it within twice the block cap.
    static double queueLimitMs(double blockTime, double intervalTime);

    // Block lists sent to the GUI thread and not yet shown, at most, per
    // module of the run (about 800 ms of its data); while this many wait,
    // further blocks are dropped whole and counted.
    static const int max_lists_in_flight = 8;

    // Least distance between the starts of two blocks of a channel that go
    // on, in ms of data: the plots redraw at most this often, so closer
    // blocks could not be seen. The blocks between are dropped whole and
    // counted, so the GUI thread handles no more blocks than it can draw
    // whatever the block time.
    static constexpr double min_block_spacing_ms = 25.0;

    // Longest block cut, in samples.
    static const quint64 max_block_points = quint64(1) << 24;

    // Memory a run's blocks take at most, in bytes, for modules given as
    // (channels, channel frequency in Hz): per channel the block being
    // filled, the one being analysed with its spectrum, the one shown, and
    // the queue before the cutting.
    static double memoryNeed(const QList<QPair<int, double> > &modules, double blockTime, double intervalTime);
    // What a run's blocks may take: half the machine's memory, at most
    // max_block_memory.
    static double memoryLimit();
    static constexpr double max_block_memory = 16.0 * 1024 * 1024 * 1024;

    AdcBlockReceiver();
    ~AdcBlockReceiver() override;

    // Both in ms; the interval is never shorter than the block. Safe to call
    // from any thread: the next chunk uses the new values.
    void setBlockTime(double blockTime, double intervalTime);
    double blockTime() const;
    double blockInterval() const;

    // Samples per block and per interval for a sample interval dt in s.
    static quint64 blockPoints(double blockTimeMs, double dt);
    static quint64 intervalPoints(double intervalMs, double dt);

    // Called from the GUI thread while no chunk can arrive.
    void start();
    void stop();
    void clear();

    // The GUI thread has shown one list this worker sent.
    void listShown();
    // Blocks dropped because their display fell behind; read it once the
    // processing thread has ended.
    quint64 droppedBlocks() const { return m_droppedBlocks; }

signals:
    void receiveBlock(QList<QSharedPointer<DataBlock> > blockList);

private slots:
    void processData(QList<QSharedPointer<AdcReceiver::Data> > dataList);

private:
    void cut(ChProcInfo &info, const AdcReceiver::Data &d, quint64 showPts, quint64 intervalPts,
             QList<QSharedPointer<DataBlock> > &blocks);
    void skipGap(ChProcInfo &info, quint64 missing, quint64 showPts, quint64 intervalPts);
    void dropBlocks(quint64 count);

    QHash<int, ChProcInfo *> m_chProcInfo;
    mutable QMutex m_timesLock;
    // The receivers of the run, whose queue limit follows the block time
    // (under m_timesLock).
    QList<QPointer<AdcReceiver> > m_receivers;
    double m_procBlockTime;
    double m_procBlockInterval;
    std::atomic<int> m_listsInFlight;
    int m_maxListsInFlight;
    quint64 m_droppedBlocks;
};

} // namespace KvMeasStudio

Q_DECLARE_METATYPE(QList<QSharedPointer<KvMeasStudio::DataBlock> >)

#endif

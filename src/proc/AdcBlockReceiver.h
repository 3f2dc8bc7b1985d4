#ifndef KVMEASSTUDIO_ADCBLOCKRECEIVER_H
#define KVMEASSTUDIO_ADCBLOCKRECEIVER_H

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QVector>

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
    };

    // Longest block cut, in samples.
    static const quint64 max_block_points = quint64(1) << 24;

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

signals:
    void receiveBlock(QList<QSharedPointer<DataBlock> > blockList);

private slots:
    void processData(QList<QSharedPointer<AdcReceiver::Data> > dataList);

private:
    QHash<int, ChProcInfo *> m_chProcInfo;
    mutable QMutex m_timesLock;
    double m_procBlockTime;
    double m_procBlockInterval;
};

} // namespace KvMeasStudio

Q_DECLARE_METATYPE(QList<QSharedPointer<KvMeasStudio::DataBlock> >)

#endif

#ifndef DATAPATHPROBE_H
#define DATAPATHPROBE_H

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <deque>
#include <pthread.h>
#include <vector>

#include "DataBlockProcessPlugin.h"
#include "in/AdcReceiver.h"

namespace KvMeas {
class Device;
}

// A block plug-in registered after every other one, so that it sees each
// block last: in the processing thread after the analysis and the point
// maps, in the GUI thread after the panel and the plots. It also listens to
// the receiver threads directly. From there it measures what the benchmark
// prints: samples received, blocks processed and shown, latency from
// receive to show, queue depths and the threads' CPU clocks.
class DataPathProbe : public KvMeasStudio::DataBlockProcessPlugin {
    Q_OBJECT
public:
    explicit DataPathProbe(QObject *parent);
    ~DataPathProbe() override;

    void procStartPrepare() override;
    void blockProcess(QSharedPointer<KvMeasStudio::DataBlock> block) override;
    void blockShowResult(QSharedPointer<KvMeasStudio::DataBlock> block) override;

    quint64 samplesReceived() const { return m_samplesReceived.load(); }
    quint64 samplesProcessed() const { return m_samplesProcessed.load(); }
    quint64 samplesShown() const { return m_samplesShown; }
    quint64 blocksShown() const { return m_blocksShown; }
    int peakProcQueue() const { return m_peakProcQueue.load(); }
    int peakGuiQueue() const { return m_peakGuiQueue; }
    double firstReceiveTime() const { return m_firstReceive.load(); }
    // Latencies from the chunk that completed a block to its show, s.
    std::vector<double> latencies() const { return m_latencies; }
    // Longest gap between two ticks of a 5 ms timer in the GUI thread
    // within the latency window, s: the longest the GUI stood still.
    double longestGuiStall() const { return m_longestStall; }

    // CPU seconds of the receiver threads, the processing thread and the
    // GUI thread so far (the threads must still run).
    std::vector<double> receiverCpu() const;
    double processingCpu() const;
    double guiCpu() const;

    static double now();
    // Latencies of blocks shown before this time are not kept: the GUI
    // thread is still starting the other modules then.
    void setLatencyFrom(double t) { m_latencyFrom = t; }
    // Nor those shown after the stop request, which waited for Stop.
    void setLatencyUntil(double t) { m_latencyUntil = t; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private slots:
    void sampleGuiQueue();
    void onGuiTick();

private:
    void printStall(double t);
    void onChunk(const QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> > &list);
    static double threadCpu(clockid_t clk);

    struct Chunk {
        quint64 end;
        double time;
    };

    mutable QMutex m_lock;
    QHash<const KvMeas::Device *, std::deque<Chunk> > m_chunks;
    QHash<pthread_t, clockid_t> m_rxClocks;
    std::atomic<quint64> m_samplesReceived{0};
    std::atomic<quint64> m_samplesProcessed{0};
    std::atomic<int> m_peakProcQueue{0};
    std::atomic<double> m_firstReceive{0};
    std::atomic<bool> m_procClockSet{false};
    clockid_t m_procClock;
    clockid_t m_guiClock;
    quint64 m_samplesShown = 0;
    quint64 m_blocksShown = 0;
    int m_peakGuiQueue = 0;
    double m_latencyFrom = 0;
    double m_latencyUntil = 1e300;
    std::vector<double> m_latencies;
    QTimer m_guiSampler;
    double m_lastTick = 0;
    double m_longestStall = 0;
    struct TraceEntry {
        double t;
        const char *cls;
        QString name;
        int type;
    };
    int m_traceMs = 0;
    std::vector<TraceEntry> m_trace;
};

#endif

#ifndef KVMEASSTUDIO_ADCBLOCKRECEIVEPLUGIN_H
#define KVMEASSTUDIO_ADCBLOCKRECEIVEPLUGIN_H

#include <QPair>
#include <QList>
#include <QSharedPointer>
#include <QVector>

#include "ProcessPlugin.h"

class QThread;

namespace KvMeas {
class Device;
}

namespace KvMeasStudio {

class AdcBlockReceiver;
class ChannelInfo;
class DataBlock;

// Owns the block-processing thread and its worker, shows the blocks that
// come back from it and keeps the last block of every channel (also after
// Stop, so it can still be saved).
class AdcBlockReceivePlugin : public ProcessPlugin {
    Q_OBJECT
public:
    explicit AdcBlockReceivePlugin(QObject *parent = nullptr);
    ~AdcBlockReceivePlugin() override;

    static QString typePluginName() { return QStringLiteral("AdcBlockReceivePlugin"); }

    void procStartPrepare() override;
    void procStopRequest() override;
    void procStop() override;
    void procClear() override;

    double blockTime() const;
    double blockInterval() const;
    // Memory the blocks of a run of these devices, as configured now, take
    // at most, and what they may take; bytes.
    double memoryNeed(const QList<QSharedPointer<KvMeas::Device> > &devs) const;
    static double memoryLimit();

    QList<QSharedPointer<DataBlock> > lastDataBlocks() const { return m_lastAdcData; }
    // Blocks of the last run dropped because their display fell behind;
    // valid after Stop.
    quint64 droppedBlocks() const;
    QSharedPointer<DataBlock> lastDataBlock(ChannelInfo *ch) const;

public slots:
    void setBlockTime(double blockTime, double intervalTime);

signals:
    void receiveBlock(QList<QSharedPointer<DataBlock> > blockList);

protected:
    void procProtLoadSettings(QSettings &settings) override;
    void procProtSaveSettings(QSettings &settings) override;

private slots:
    void processBlock(QList<QSharedPointer<DataBlock> > blockList);

private:
    void stopThread();
    // (enabled channels, channel frequency) of each device's ADC.
    static QList<QPair<int, double> > modulesOf(const QList<QSharedPointer<KvMeas::Device> > &devs);

    QList<QSharedPointer<DataBlock> > m_lastAdcData;
    AdcBlockReceiver *m_receiver;
    QThread *m_procThread;
    // The channels of the current run: a block still on its way from an
    // earlier run is recognised by its channel and dropped.
    QVector<QSharedPointer<ChannelInfo> > m_channels;
};

} // namespace KvMeasStudio

#endif

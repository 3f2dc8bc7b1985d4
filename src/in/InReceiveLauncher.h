#ifndef KVMEASSTUDIO_INRECEIVELAUNCHER_H
#define KVMEASSTUDIO_INRECEIVELAUNCHER_H

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include "Error.h"
#include "ProcessPlugin.h"

namespace KvMeas {
class Device;
}

namespace KvMeasStudio {

class AdcReceiver;

// Turns the selected devices into acquired channels and one receiver thread
// per acquiring device, starts their ADCs (devices waiting for an external
// start first) and reports acquisition errors.
class InReceiveLauncher : public ProcessPlugin {
    Q_OBJECT
public:
    explicit InReceiveLauncher(QObject *parent = nullptr);
    ~InReceiveLauncher() override;

    static QString typePluginName() { return QStringLiteral("InReceiveLauncher"); }

    void procStartPrepare() override;
    void procStart() override;
    void procStopRequest() override;
    void procStop() override;
    void procClear() override;

    // Receivers whose thread is still running.
    int runningDevs() const;
    QList<AdcReceiver *> adcReceivers() const { return m_receivers; }

signals:
    void deviceError(QSharedPointer<KvMeas::Device> dev, KvMeas::Error err, QString caption, QString msg);

private slots:
    void onAdcReceiverFinished();
    void emitError(QSharedPointer<KvMeas::Device> dev, KvMeas::Error err);

private:
    void startAdc(AdcReceiver *receiver);
    void deleteReceivers();

    QList<AdcReceiver *> m_receivers;
    // Receivers whose end has been looked at.
    QSet<AdcReceiver *> m_finished;
};

} // namespace KvMeasStudio

#endif

#ifndef KVMEASSTUDIO_OUTSIGGENARATION_H
#define KVMEASSTUDIO_OUTSIGGENARATION_H

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include "Error.h"
#include "ProcessPlugin.h"

namespace KvMeas {
class Device;
}

namespace KvMeasStudio {

// Generates the configured output signals of every selected device during a
// run, and reports generation errors and output buffer underflows per
// device.
class OutSigGenaration : public ProcessPlugin {
    Q_OBJECT
public:
    explicit OutSigGenaration(QObject *parent = nullptr);

    static QString typePluginName() { return QStringLiteral("OutSigGenaration"); }

    void procStartPrepare() override;
    void procStart() override;
    void procStopRequest() override;
    void procStop() override;
    void procClear() override;

    // Devices of the last run whose generation has not been stopped, also
    // those whose stop failed.
    int runningDevs() const;

signals:
    void deviceError(QSharedPointer<KvMeas::Device> dev, KvMeas::Error err, QString caption, QString msg);
    void deviceGenUnderflow(QSharedPointer<KvMeas::Device> dev);

private slots:
    void onGenError(KvMeas::Error err);
    void onGenUnderflow();

private:
    void connectTracker(const QSharedPointer<KvMeas::Device> &dev);
    void disconnectTracker(const QSharedPointer<KvMeas::Device> &dev);
    QSharedPointer<KvMeas::Device> trackerDevice(QObject *src) const;

    // Devices whose prepare succeeded in the current run, in the order of
    // the selected device list.
    QList<QSharedPointer<KvMeas::Device> > m_devs;
    // The last generation error shown for a device in the current run.
    QHash<const KvMeas::Device *, KvMeas::Error> m_reported;
};

} // namespace KvMeasStudio

#endif

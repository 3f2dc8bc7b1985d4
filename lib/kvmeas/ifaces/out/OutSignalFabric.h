#ifndef KVMEAS_OUTSIGNALFABRIC_H
#define KVMEAS_OUTSIGNALFABRIC_H

#include <QObject>
#include <QSharedPointer>
#include <QString>

class QSettings;

namespace KvMeas {

class OutSignal;
class DacSignal;
class DigSignal;

// Reads and writes output signals as settings keys and describes them in one
// line. A QObject only for its translation context.
class OutSignalFabric : private QObject {
    Q_OBJECT
public:
    static const OutSignalFabric *instance();

    QSharedPointer<KvMeas::DacSignal> createDacSignal(QSettings &set, const QString &key) const;
    QSharedPointer<KvMeas::DigSignal> createDigSignal(QSettings &set, const QString &key) const;
    void saveSignal(QSharedPointer<KvMeas::OutSignal> signal, QSettings &set, const QString &key) const;
    QString createSignalDescription(QSharedPointer<KvMeas::OutSignal> signal) const;

    // A stored number; absent or non-finite gives def, text that is no number gives 0.
    static double readNumber(const QSettings &set, const QString &key, double def);

private:
    OutSignalFabric() = default;
};

} // namespace KvMeas

#endif

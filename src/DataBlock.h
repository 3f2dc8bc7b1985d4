#ifndef KVMEASSTUDIO_DATABLOCK_H
#define KVMEASSTUDIO_DATABLOCK_H

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

namespace KvMeasStudio {

class ChannelInfo;

// Consecutive samples of one acquired channel with the named results the
// block plug-ins attach. Used by one thread at a time.
class DataBlock {
public:
    DataBlock(QSharedPointer<ChannelInfo> ch, QVector<double> vals, double startx, double dt)
        : m_ch(ch), m_startX(startx), m_dt(dt), m_vals(vals) {}

    QSharedPointer<ChannelInfo> channel() const { return m_ch; }
    double startx() const { return m_startX; }
    double dt() const { return m_dt; }
    QVector<double> values() const { return m_vals; }

    QVariant parameter(const QString &name) const { return m_properties.value(name); }
    void setParameter(const QString &name, const QVariant &value) { m_properties.insert(name, value); }
    bool hasParameter(const QString &name) const { return m_properties.contains(name); }
    void removeParameter(const QString &name) { m_properties.remove(name); }

private:
    QSharedPointer<ChannelInfo> m_ch;
    double m_startX;
    double m_dt;
    QVector<double> m_vals;
    QHash<QString, QVariant> m_properties;
};

} // namespace KvMeasStudio

#endif

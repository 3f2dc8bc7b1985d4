#ifndef KVMEASSTUDIO_CHANNELINFO_H
#define KVMEASSTUDIO_CHANNELINFO_H

#include <QColor>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace KvMeas {
class Device;
}

namespace KvMeasStudio {

// One acquired channel of a run. Everything but the visibility is fixed at
// construction, so the receiver and processing threads may read it freely;
// the visibility belongs to the GUI thread. What the run needs of the
// device's configuration is taken when the channel is made (as a run is
// prepared): the configuration may be replaced while the run goes on.
class ChannelInfo : public QObject {
    Q_OBJECT
public:
    ChannelInfo(int num, QSharedPointer<KvMeas::Device> dev, int dev_ch_idx, QString name, QColor color);

    int num() const { return m_ch_num; }
    int devChIdx() const { return m_dev_ch_idx; }
    QSharedPointer<KvMeas::Device> device() const { return m_dev; }
    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    bool visible() const { return m_visible; }
    QString uniqueName() const;
    // Delay of this channel's samples after the start of its device's frame, s.
    double timeShift() const { return m_timeShift; }
    // Upper end of the channel's input range, V; 0 when unknown.
    double rangeMaxVal() const { return m_rangeMaxVal; }
    // Samples per second of the channel; 0 when unknown.
    double freq() const { return m_freq; }

public slots:
    void setVisible(bool visible);

signals:
    void visibilityChanged(bool visible);

private:
    const int m_ch_num;
    const int m_dev_ch_idx;
    const QSharedPointer<KvMeas::Device> m_dev;
    const QString m_name;
    const QColor m_color;
    double m_timeShift;
    double m_rangeMaxVal;
    double m_freq;
    bool m_visible;
};

} // namespace KvMeasStudio

#endif

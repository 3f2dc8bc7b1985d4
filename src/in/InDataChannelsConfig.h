#ifndef KVMEASSTUDIO_INDATACHANNELSCONFIG_H
#define KVMEASSTUDIO_INDATACHANNELSCONFIG_H

#include <QObject>
#include <QSharedPointer>
#include <QVector>

#include "in/ChannelInfo.h"

namespace KvMeasStudio {

// The acquired channels of the current run; a channel's position in the
// list is its global number. Changed only in the GUI thread between runs.
class InDataChannelsConfig : public QObject {
    Q_OBJECT
public:
    explicit InDataChannelsConfig(QObject *parent = nullptr);

    QVector<QSharedPointer<ChannelInfo> > channels() const { return m_channels; }

public slots:
    QSharedPointer<KvMeasStudio::ChannelInfo> add(QSharedPointer<KvMeas::Device> dev, int dev_ch_idx, QString name);
    void clear();

signals:
    void append(QSharedPointer<ChannelInfo> channel);
    void cleared();

private:
    QVector<QSharedPointer<ChannelInfo> > m_channels;
};

} // namespace KvMeasStudio

Q_DECLARE_METATYPE(QSharedPointer<KvMeasStudio::ChannelInfo>)

#endif

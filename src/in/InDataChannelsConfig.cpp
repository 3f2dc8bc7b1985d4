/*
 * Keeps the run's channel list, numbers each new channel by its position, gives it a colour, and
 * tells listeners of each append and of clearing.
 */
#include "InDataChannelsConfig.h"

#include <QMetaType>

namespace KvMeasStudio {

namespace {
// Fourteen colours handed out in turn by channel number.
const QColor f_colors[] = {
    QColor(Qt::blue),     QColor(Qt::red),         QColor(Qt::green),    QColor(Qt::magenta), QColor(Qt::gray),
    QColor(Qt::cyan),     QColor(Qt::darkBlue),    QColor(Qt::darkRed),  QColor(Qt::darkGreen),
    QColor(Qt::darkMagenta), QColor(Qt::darkGray), QColor(Qt::darkCyan), QColor(Qt::black), QColor(Qt::darkYellow),
};
const int f_colorsCnt = int(sizeof(f_colors) / sizeof(f_colors[0]));
} // namespace

InDataChannelsConfig::InDataChannelsConfig(QObject *parent) : QObject(parent)
{
    // Registering the type under the name used in the signal lets append() be delivered through
    // queued connections.
    qRegisterMetaType<QSharedPointer<ChannelInfo> >("QSharedPointer<ChannelInfo>");
}

QSharedPointer<ChannelInfo> InDataChannelsConfig::add(QSharedPointer<KvMeas::Device> dev, int dev_ch_idx, QString name)
{
    const int n = m_channels.size();
    // The number is the size before the append, so channels are numbered 0, 1, 2…; colours wrap,
    // so channel 14 gets blue again, as 14 % 14 = 0.
    QSharedPointer<ChannelInfo> ch(new ChannelInfo(n, dev, dev_ch_idx, name, f_colors[n % f_colorsCnt]));
    m_channels.append(ch);
    emit append(ch);
    return ch;
}

void InDataChannelsConfig::clear()
{
    // Only the list's references go; a channel lives on wherever a receiver or view still shares
    // it.
    m_channels.clear();
    emit cleared();
}

} // namespace KvMeasStudio

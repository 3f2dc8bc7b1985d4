#ifndef KVMEASSTUDIO_CHANNELSIGNALPARAMPANEL_H
#define KVMEASSTUDIO_CHANNELSIGNALPARAMPANEL_H

#include <QDockWidget>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class QTableWidget;
class QTableWidgetItem;

namespace KvMeasStudio {

class ChannelInfo;

// One row per acquired channel of the run: device, channel with its
// visibility check box, colour, and one column per parameter that a block
// plug-in registered. GUI thread only.
class ChannelSignalParamPanel : public QDockWidget {
    Q_OBJECT
public:
    static const int column_dev = 0;
    static const int column_ch = 1;
    static const int column_color = 2;
    static const int column_par_first = 3;

    explicit ChannelSignalParamPanel(QWidget *parent = nullptr);

    int addParam(QString name);
    void enableParam(int id, bool enabled);
    // A value that is not a finite number empties the cell.
    void setParam(QSharedPointer<ChannelInfo> ch, int id, double value, char format, int precision);
    void retranslate();

    QTableWidget *table() const { return m_tbl; }

private slots:
    void onChannelAppend(QSharedPointer<ChannelInfo> ch);
    void onChannelsClear();
    void onItemChanged(QTableWidgetItem *item);
    void onChannelVisibilityChanged(bool visible);

private:
    void updateHeader();

    QStringList stdColumnHdrs;
    QStringList paramsNames;
    QTableWidget *m_tbl;
    QVector<QSharedPointer<ChannelInfo> > m_channels;
};

} // namespace KvMeasStudio

#endif

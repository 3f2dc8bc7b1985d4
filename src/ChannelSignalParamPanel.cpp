/*
 * Keeps a dock table with one row per channel of the current run and columns for device, channel,
 * colour and each registered parameter. Rows are built as the channels config announces channels
 * and dropped when it is cleared. A channel's num() is taken as its row, and m_channels holds the
 * channel for each row, so value writes and check-box edits reach the right channel. Visibility
 * flows both ways: ticking the channel cell calls setVisible, and the channel's visibilityChanged
 * signal sets the tick.
 */
#include "ChannelSignalParamPanel.h"

#include "Environment.h"
#include "actions/TableCopyAction.h"
#include "devs/Device.h"
#include "in/ChannelInfo.h"
#include "in/InDataChannelsConfig.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <cmath>

namespace KvMeasStudio {

ChannelSignalParamPanel::ChannelSignalParamPanel(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("SignalParamsPanel"));
    m_tbl = new QTableWidget(this);
    m_tbl->addAction(new TableCopyAction(m_tbl));
    m_tbl->verticalHeader()->hide();
    m_tbl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    retranslate();

    InDataChannelsConfig *chCfg = Environment::instance()->channelsConfig();
    connect(chCfg, SIGNAL(append(QSharedPointer<ChannelInfo>)), this,
            SLOT(onChannelAppend(QSharedPointer<ChannelInfo>)));
    connect(chCfg, SIGNAL(cleared()), this, SLOT(onChannelsClear()));
    connect(m_tbl, SIGNAL(itemChanged(QTableWidgetItem*)), this, SLOT(onItemChanged(QTableWidgetItem*)));
    setWidget(m_tbl);
}

void ChannelSignalParamPanel::retranslate()
{
    setWindowTitle(tr("Signal parameters"));
    // Run again on a language change; the header is rebuilt from these labels and paramsNames.
    stdColumnHdrs = QStringList() << tr("Device") << tr("Channel") << tr("Color");
    updateHeader();
}

void ChannelSignalParamPanel::updateHeader()
{
    // Three fixed columns plus one per parameter: two parameters give 5 columns labelled Device,
    // Channel, Color and the two names.
    m_tbl->setColumnCount(column_par_first + paramsNames.size());
    m_tbl->setHorizontalHeaderLabels(stdColumnHdrs + paramsNames);
}

int ChannelSignalParamPanel::addParam(QString name)
{
    paramsNames.append(name);
    updateHeader();
    // The id is the parameter's offset after the fixed columns, so the first parameter gets 0,
    // which is column 3.
    return paramsNames.size() - 1;
}

void ChannelSignalParamPanel::enableParam(int id, bool enabled)
{
    // A negative id is ignored.
    if (id < 0)
        return;
    m_tbl->setColumnHidden(column_par_first + id, !enabled);
}

void ChannelSignalParamPanel::setParam(QSharedPointer<ChannelInfo> ch, int id, double value, char format,
                                       int precision)
{
    if (!ch || id < 0)
        return;
    const int row = ch->num();
    const int col = column_par_first + id;
    // Only the channel that owns the row: a late block of an earlier run
    // must not write into a new run's rows.
    if (row < 0 || row >= m_channels.size() || m_channels.at(row) != ch)
        return;
    if (col >= m_tbl->columnCount() || row >= m_tbl->rowCount())
        return;
    // Only cells created in onChannelAppend hold items; a column added later has none in the older
    // rows, and such cells are left alone here.
    QTableWidgetItem *item = m_tbl->item(row, col);
    if (!item)
        return;
    // QLocale() is the default locale, so 3.14159 with 'f' and precision 2 shows "3.14", or "3,14"
    // where a comma is the decimal mark.
    item->setText(std::isfinite(value) ? QLocale().toString(value, format, precision) : QString());
}

void ChannelSignalParamPanel::onChannelAppend(QSharedPointer<ChannelInfo> ch)
{
    // The new row's index equals the count of earlier channels, so it matches num() only when
    // channels arrive in num order; setParam and the visibility slot rely on num().
    const int row = m_tbl->rowCount();
    m_channels.append(ch);
    // Building the row must not read as the user toggling a check box.
    const bool blocked = m_tbl->blockSignals(true);
    m_tbl->setRowCount(row + 1);
    for (int col = 0; col < m_tbl->columnCount(); ++col) {
        QTableWidgetItem *item = new QTableWidgetItem();
        switch (col) {
        case column_dev:
            item->setText(ch->device() ? ch->device()->devStr() : QString());
            break;
        case column_ch:
            item->setText(ch->name());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            item->setCheckState(ch->visible() ? Qt::Checked : Qt::Unchecked);
            break;
        case column_color:
            // With only the enabled flag, the colour cell can be neither selected nor edited.
            item->setFlags(Qt::ItemIsEnabled);
            item->setBackground(ch->color());
            break;
        default:
            break;
        }
        m_tbl->setItem(row, col, item);
    }
    m_tbl->blockSignals(blocked);
    // Device and channel names do not change during a run: fit them once.
    m_tbl->resizeColumnToContents(column_dev);
    m_tbl->resizeColumnToContents(column_ch);
    connect(ch.data(), SIGNAL(visibilityChanged(bool)), this, SLOT(onChannelVisibilityChanged(bool)));
}

void ChannelSignalParamPanel::onChannelsClear()
{
    // Disconnecting first keeps channels of an ended run from ticking rows that the next run
    // reuses.
    for (const QSharedPointer<ChannelInfo> &ch : qAsConst(m_channels))
        disconnect(ch.data(), SIGNAL(visibilityChanged(bool)), this, SLOT(onChannelVisibilityChanged(bool)));
    m_channels.clear();
    m_tbl->setRowCount(0);
}

void ChannelSignalParamPanel::onItemChanged(QTableWidgetItem *item)
{
    // Also fires when a parameter's text is set and when onChannelVisibilityChanged sets a tick;
    // only the channel column acts.
    if (!item || item->column() != column_ch || item->row() >= m_channels.size())
        return;
    m_channels.at(item->row())->setVisible(item->checkState() == Qt::Checked);
}

void ChannelSignalParamPanel::onChannelVisibilityChanged(bool visible)
{
    // sender() tells which channel changed, since the signal carries only the flag.
    ChannelInfo *ch = qobject_cast<ChannelInfo *>(sender());
    if (!ch || ch->num() < 0 || ch->num() >= m_channels.size())
        return;
    QTableWidgetItem *item = m_tbl->item(ch->num(), column_ch);
    if (item)
        item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
}

} // namespace KvMeasStudio

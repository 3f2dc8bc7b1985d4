#ifndef KVMEAS_LOGMODEL_H
#define KVMEAS_LOGMODEL_H

#include <QAbstractTableModel>
#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include "LogLevel.h"
#include "LogMessage.h"

namespace KvMeas {

// Table of the process-wide log's messages. Keeps every message and shows
// those not less critical than the filter level; the filter level persists
// in the settings store.
class LogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int COLUMN_TIME = 0;
    static constexpr int COLUMN_LEVEL = 1;
    static constexpr int COLUMN_MSG = 2;
    static constexpr int COLUMN_CNT = 3;

    explicit LogModel(QObject *parent = nullptr);
    ~LogModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    LogLevel curLogLevel() const { return m_lvl; }

public slots:
    void setLogLevel(KvMeas::LogLevel lvl);
    void clear();
    void addNewMessage(QSharedPointer<LogMessage> msg);
    void addMessageList(QList<QSharedPointer<LogMessage> > msgList);
    void redrawLogRecords();

private:
    static bool showErrRequired(const LogMessage &msg);
    bool passesFilter(const LogMessage &msg) const;
    // Inserts the messages that pass the filter as rows from row on.
    void insertShown(int row, const QList<QSharedPointer<LogMessage> > &msgList);

    QList<QSharedPointer<LogMessage> > m_showMsgList;
    QList<QSharedPointer<LogMessage> > m_allMsgList;
    LogLevel m_lvl;
    QMutex m_lock;
};

} // namespace KvMeas

#endif

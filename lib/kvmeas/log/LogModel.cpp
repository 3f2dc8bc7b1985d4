#include "LogModel.h"

#include "Log.h"
#include "AppSettings.h"

#include <QBrush>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QSettings>
#include <QTextDocument>

namespace KvMeas {

namespace {
const char *const kSettingsGroup = "LogModel";
const char *const kLevelKey = "loglvl";
} // namespace

LogModel::LogModel(QObject *parent) : QAbstractTableModel(parent)
{
    AppSettings set;
    set.beginGroup(QLatin1String(kSettingsGroup));
    // A number outside the table gives the Invalid level, which shows only Invalid messages.
    const int n = set.value(QLatin1String(kLevelKey), static_cast<int>(LogLevel::Detail)).toInt();
    set.endGroup();
    setLogLevel(Log::instance()->level(LogLevel::fromInt(n)));

    connect(Log::instance(), SIGNAL(message(QSharedPointer<LogMessage>)), this,
            SLOT(addNewMessage(QSharedPointer<LogMessage>)));
}

LogModel::~LogModel()
{
    AppSettings set;
    set.beginGroup(QLatin1String(kSettingsGroup));
    set.setValue(QLatin1String(kLevelKey), static_cast<int>(m_lvl.number()));
    set.endGroup();
}

int LogModel::rowCount(const QModelIndex &) const
{
    return m_showMsgList.size();
}

int LogModel::columnCount(const QModelIndex &) const
{
    return COLUMN_CNT;
}

bool LogModel::showErrRequired(const LogMessage &msg)
{
    const LogLevel::Number n = msg.level().number();
    return (n == LogLevel::FatalError || n == LogLevel::Error || n == LogLevel::Warning) && !msg.error().isSuccess();
}

bool LogModel::passesFilter(const LogMessage &msg) const
{
    return !msg.level().isLessCritical(&m_lvl);
}

QVariant LogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_showMsgList.size())
        return QVariant();
    const LogMessage &msg = *m_showMsgList.at(index.row());

    switch (role) {
    case Qt::ForegroundRole:
        return QBrush(msg.level().color());
    case Qt::DisplayRole:
        switch (index.column()) {
        case COLUMN_TIME:
            return msg.time().toString(QStringLiteral("h:mm:ss, d.MM.yyyy"));
        case COLUMN_LEVEL:
            if (showErrRequired(msg))
                return msg.level().name() + QStringLiteral(" (%1)").arg(msg.error().errorCode());
            return msg.level().name();
        case COLUMN_MSG:
            if (showErrRequired(msg))
                return msg.text() + QStringLiteral(": %1").arg(msg.error().msg());
            return msg.text();
        default:
            return QVariant();
        }
    case Qt::ToolTipRole:
        // Texts carry device names from the network; as rich text they could
        // format or link the tooltip, so the text is marked up to show as it is.
        return Qt::convertFromPlainText(msg.text(), Qt::WhiteSpaceNormal);
    default:
        return QVariant();
    }
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case COLUMN_TIME:
        return tr("Record time");
    case COLUMN_LEVEL:
        return tr("Level");
    case COLUMN_MSG:
        return tr("Text");
    default:
        return QVariant();
    }
}

Qt::ItemFlags LogModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void LogModel::setLogLevel(LogLevel lvl)
{
    m_lvl = lvl;
    redrawLogRecords();
}

// The lock covers only the list changes: a slot on one of the model's
// signals may log, and its message comes back here in the same thread.

void LogModel::clear()
{
    {
        QMutexLocker locker(&m_lock);
        m_allMsgList.clear();
    }
    redrawLogRecords();
}

void LogModel::addNewMessage(QSharedPointer<LogMessage> msg)
{
    if (!msg)
        return;
    // Recorded first, so that a message logged by a slot on the insertion
    // still follows this one.
    {
        QMutexLocker locker(&m_lock);
        m_allMsgList.append(msg);
    }
    addMessageList(QList<QSharedPointer<LogMessage> >() << msg);
}

void LogModel::addMessageList(QList<QSharedPointer<LogMessage> > msgList)
{
    insertShown(m_showMsgList.size(), msgList);
}

void LogModel::insertShown(int row, const QList<QSharedPointer<LogMessage> > &msgList)
{
    QList<QSharedPointer<LogMessage> > passed;
    for (const QSharedPointer<LogMessage> &msg : msgList) {
        if (msg && passesFilter(*msg))
            passed.append(msg);
    }
    if (passed.isEmpty())
        return;

    beginInsertRows(QModelIndex(), row, row + passed.size() - 1);
    {
        QMutexLocker locker(&m_lock);
        for (int i = 0; i < passed.size(); ++i)
            m_showMsgList.insert(row + i, passed.at(i));
    }
    endInsertRows();
}

void LogModel::redrawLogRecords()
{
    QList<QSharedPointer<LogMessage> > all;
    {
        QMutexLocker locker(&m_lock);
        all = m_allMsgList;
    }
    if (!m_showMsgList.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_showMsgList.size() - 1);
        {
            QMutexLocker locker(&m_lock);
            m_showMsgList.clear();
        }
        endRemoveRows();
    }
    // Rows that a slot on the removal logged meanwhile are newer: they stay behind.
    insertShown(0, all);
}

} // namespace KvMeas

/*
 * Tests LogModel, the table that shows Log messages filtered by a level number. A model reads its
 * filter from the QSettings key "LogModel/loglvl" when it is built and writes it back when it is
 * destroyed. init() clears the store, so each case starts with the default filter. A new model
 * starts with no rows and takes only the messages reported while it exists. The cases check which
 * rows pass the filter, how the cells look in each column, the insert and remove signals, a slot
 * that logs during those signals, and delivery from another thread.
 */
#include <QtTest>
#include <QTextDocument>

#include "log/Log.h"
#include "log/LogModel.h"
#include "TestDevice.h"

using KvMeas::Error;
using KvMeas::Log;
using KvMeas::LogLevel;
using KvMeas::LogModel;

// Lets QTest::addColumn hold LogLevel::Number values in the data table.
Q_DECLARE_METATYPE(LogLevel::Number)

namespace {
// An Error with a non-success code, shared by the cases that need a failure.
const Error kFailure(-5, "Broken", Error::ERRTYPE_DEVNATIVE_M730);

void clearStore()
{
    // Clears the settings of the organization and application names set in initTestCase, so stored
    // filters do not leak from one case to the next.
    QSettings().clear();
}

void storeLevel(const QVariant &v)
{
    QSettings set;
    set.clear();
    set.setValue("LogModel/loglvl", v);
}

// Returns the display text of each row in the given column, from top to bottom.
QStringList column(const LogModel &m, int col)
{
    QStringList ret;
    for (int r = 0; r < m.rowCount(); ++r)
        ret << m.index(r, col).data().toString();
    return ret;
}

// One message of each level 0..8, texts "m0".."m8".
void reportEveryLevel()
{
    // Includes number 0. The expected rows show m0 under every filter, even 0 itself, while a
    // filter n shows m0 through mn.
    for (int n = 0; n <= 8; ++n)
        Log::instance()->report(static_cast<LogLevel::Number>(n), QString("m%1").arg(n));
}
} // namespace

class TestLogModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("m730studio-tests");
        QCoreApplication::setApplicationName("test_kvmeas_logmodel");
    }

    void init() { clearStore(); }

    void filterFromStore_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        // With nothing stored the filter is 5, Details. Stored numbers 0 to 8 are used as they
        // are. Anything else, such as 9, -3, 16 or text, becomes 0 and shows only m0.
        QTest::newRow("nothing stored") << QVariant() << 5 << QStringList{"m0", "m1", "m2", "m3", "m4", "m5"};
        QTest::newRow("2") << QVariant(2) << 2 << QStringList{"m0", "m1", "m2"};
        QTest::newRow("8") << QVariant(8) << 8
                           << QStringList{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"};
        QTest::newRow("0") << QVariant(0) << 0 << QStringList{"m0"};
        QTest::newRow("9") << QVariant(9) << 0 << QStringList{"m0"};
        QTest::newRow("-3") << QVariant(-3) << 0 << QStringList{"m0"};
        QTest::newRow("16") << QVariant(16) << 0 << QStringList{"m0"};
        QTest::newRow("text") << QVariant("high") << 0 << QStringList{"m0"};
    }

    void filterFromStore()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, filter);
        QFETCH(QStringList, shown);
        if (stored.isValid())
            storeLevel(stored);
        LogModel model;
        QCOMPARE(int(model.curLogLevel().number()), filter);
        // The messages are reported after the model is built, because a model does not pick up
        // messages reported before it existed.
        reportEveryLevel();
        QCOMPARE(column(model, LogModel::COLUMN_MSG), shown);
    }

    void filterIsStoredOnDestruction()
    {
        {
            LogModel model;
            model.setLogLevel(Log::instance()->level(LogLevel::Warning));
        }
        // Warning is stored as its number, 3, and a new model reads it back together with its
        // name.
        QCOMPARE(QSettings().value("LogModel/loglvl").toInt(), 3);
        LogModel again;
        QCOMPARE(again.curLogLevel().number(), LogLevel::Warning);
        QCOMPARE(again.curLogLevel().name(), QString("Warnings"));
    }

    // Rows hidden by the filter are kept, not dropped. Changing the filter shows or hides them in
    // arrival order.
    void changingFilterKeepsMessages()
    {
        LogModel model;
        const LogLevel::Number order[] = {LogLevel::Detail, LogLevel::Error, LogLevel::Warning, LogLevel::DebugLow,
                                          LogLevel::Info, LogLevel::FatalError};
        for (LogLevel::Number n : order)
            Log::instance()->report(n, QString("m%1").arg(int(n)));
        // The default filter is 5, so the message at DebugLow, number 8, is left out.
        QCOMPARE(column(model, LogModel::COLUMN_MSG), (QStringList{"m5", "m2", "m3", "m4", "m1"}));

        model.setLogLevel(Log::instance()->level(LogLevel::Error));
        QCOMPARE(column(model, LogModel::COLUMN_MSG), (QStringList{"m2", "m1"}));

        model.setLogLevel(Log::instance()->level(LogLevel::DebugLow));
        // Widening the filter to 8 brings m8 back in its original place, between m3 and m4.
        QCOMPARE(column(model, LogModel::COLUMN_MSG), (QStringList{"m5", "m2", "m3", "m8", "m4", "m1"}));
    }

    void errorShownOnlyWhenItMatters_data()
    {
        QTest::addColumn<LogLevel::Number>("level");
        QTest::addColumn<Error>("err");
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<QString>("msgText");
        // Only Critical Errors, Errors and Warnings add the error. The level cell gets " (code)"
        // and the text gets ": message", and only when the Error is not a success. Info and
        // Details never show it.
        QTest::newRow("fatal, failed") << LogLevel::FatalError << kFailure << "Critical Errors (-5)" << "Msg: Broken";
        QTest::newRow("error, failed") << LogLevel::Error << kFailure << "Errors (-5)" << "Msg: Broken";
        QTest::newRow("warning, failed") << LogLevel::Warning << kFailure << "Warnings (-5)" << "Msg: Broken";
        QTest::newRow("warning, success") << LogLevel::Warning << Error::Success() << "Warnings" << "Msg";
        QTest::newRow("error, success") << LogLevel::Error << Error::Success() << "Errors" << "Msg";
        QTest::newRow("info, failed") << LogLevel::Info << kFailure << "Info" << "Msg";
        QTest::newRow("detail, failed") << LogLevel::Detail << kFailure << "Details" << "Msg";
        // A code of 0 from a module error type still counts as a failure, so it is shown as "(0)".
        QTest::newRow("error, code 0 of a module")
            << LogLevel::Error << Error(0, "Odd", Error::ERRTYPE_DEVNATIVE_M730) << "Errors (0)" << "Msg: Odd";
    }

    void errorShownOnlyWhenItMatters()
    {
        QFETCH(LogLevel::Number, level);
        QFETCH(Error, err);
        QFETCH(QString, levelText);
        QFETCH(QString, msgText);
        LogModel model;
        Log::instance()->report(level, "Msg", nullptr, err);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, LogModel::COLUMN_LEVEL).data().toString(), levelText);
        QCOMPARE(model.index(0, LogModel::COLUMN_MSG).data().toString(), msgText);
        // The tooltip holds the message text wrapped in a paragraph, without the error part.
        QCOMPARE(model.index(0, LogModel::COLUMN_MSG).data(Qt::ToolTipRole).toString(), QString("<p>Msg</p>"));
    }

    void cellRoles()
    {
        LogModel model;
        TestDevice dev("42");
        const QDateTime before = QDateTime::currentDateTime();
        Log::instance()->warning("Hot", &dev);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 3);

        // The time cell uses the format "h:mm:ss, d.MM.yyyy". It has no fractions of a second, so
        // the parsed time is compared with a two-second margin.
        const QString time = model.index(0, LogModel::COLUMN_TIME).data().toString();
        const QDateTime parsed = QDateTime::fromString(time, "h:mm:ss, d.MM.yyyy");
        QVERIFY2(parsed.isValid(), qPrintable(time));
        QVERIFY(qAbs(parsed.secsTo(before)) <= 2);
        QCOMPARE(model.index(0, LogModel::COLUMN_MSG).data().toString(), QString("T730-2, 42: Hot"));

        // Every column of a row uses the level's color as a solid brush. Cells can be selected but
        // not edited, so EditRole is empty.
        for (int col = 0; col < 3; ++col) {
            const QModelIndex idx = model.index(0, col);
            const QBrush brush = idx.data(Qt::ForegroundRole).value<QBrush>();
            QCOMPARE(brush.color(), QColor(Qt::darkYellow));
            QCOMPARE(brush.style(), Qt::SolidPattern);
            QCOMPARE(model.flags(idx), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            QVERIFY(!idx.data(Qt::EditRole).isValid());
        }
        // An invalid index gives no data and no flags.
        QVERIFY(!model.data(QModelIndex()).isValid());
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Record time"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Level"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Text"));
        // Only horizontal headers have text. Vertical header data is empty.
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    }

    // Device names come from the network; a tooltip must show them as typed.
    void tooltipShowsMarkupLiterally()
    {
        // The tooltip is rich text, but after rendering its plain text equals the message, so
        // characters such as angle brackets and ampersands are escaped and not read as markup.
        LogModel model;
        Log::instance()->info("<b>x</b> & <a href='y'>z</a>");
        const QString tip = model.index(0, LogModel::COLUMN_TIME).data(Qt::ToolTipRole).toString();
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument doc;
        doc.setHtml(tip);
        QCOMPARE(doc.toPlainText(), QString("<b>x</b> & <a href='y'>z</a>"));
    }

    void clearAnnouncesRemovalOnlyOfShownRows()
    {
        // Filter 1 hides the Details message, so nothing is visible when clear() runs.
        storeLevel(1);
        LogModel model;
        Log::instance()->detail("hidden");
        QSignalSpy removing(&model, &LogModel::rowsAboutToBeRemoved);
        model.clear();
        // No removal is announced when no row is shown, yet the hidden message is gone too, as the
        // widened filter shows below.
        QCOMPARE(removing.count(), 0);
        // Cleared messages do not come back with a wider filter.
        model.setLogLevel(Log::instance()->level(LogLevel::DebugLow));
        QCOMPARE(model.rowCount(), 0);

        Log::instance()->detail("a");
        Log::instance()->detail("b");
        model.clear();
        // The two visible rows are announced in one signal. Arguments 1 and 2 are the first row,
        // 0, and the last row, 1.
        QCOMPARE(removing.count(), 1);
        QCOMPARE(removing[0][1].toInt(), 0);
        QCOMPARE(removing[0][2].toInt(), 1);
        QCOMPARE(model.rowCount(), 0);
    }

    void insertionAnnouncesNewRowsAtTheEnd()
    {
        LogModel model;
        Log::instance()->info("a");
        QSignalSpy inserted(&model, &LogModel::rowsInserted);
        Log::instance()->report(LogLevel::DebugLow, "hidden by the filter");
        Log::instance()->report(LogLevel::DebugHigh, "hidden too");
        // Messages the filter hides insert no rows and emit nothing.
        QCOMPARE(inserted.count(), 0);
        Log::instance()->info("b");
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][1].toInt(), 1);
        // The new row goes after the existing "a", so both first and last are 1.
        QCOMPARE(inserted[0][2].toInt(), 1);
    }

    // A slot on the model's own signals may log: its message comes back in
    // the same thread while the signal is still being delivered.
    void slotOnModelSignalsMayLog()
    {
        // A slot on the model's own signals logs a message during insertion and during removal.
        // The message has to land after the row being announced, and each message may appear only
        // once.
        LogModel model;
        bool onInsert = true;
        connect(&model, &LogModel::rowsInserted, &model, [&onInsert]() {
            // The flag lets each slot log only once. Without it, every logged message would emit
            // the signal again and log again without end.
            if (onInsert) {
                onInsert = false;
                Log::instance()->info("logged on insertion");
            }
        });
        Log::instance()->info("first");
        Log::instance()->info("second");
        const QStringList order{"first", "logged on insertion", "second"};
        QCOMPARE(column(model, LogModel::COLUMN_MSG), order);

        bool onRemove = true;
        connect(&model, &LogModel::rowsRemoved, &model, [&onRemove]() {
            if (onRemove) {
                onRemove = false;
                Log::instance()->info("logged on removal");
            }
        });
        // Rebuilding removes the rows and announces it, and the slot logs during that removal. The
        // new message ends up last, after the rebuilt rows.
        model.redrawLogRecords();
        QCOMPARE(column(model, LogModel::COLUMN_MSG), order + QStringList{"logged on removal"});
        // Every message once, in arrival order, also when rebuilt again.
        model.redrawLogRecords();
        QCOMPARE(column(model, LogModel::COLUMN_MSG), order + QStringList{"logged on removal"});
    }

    void messageFromAnotherThreadArrivesQueued()
    {
        LogModel model;
        QThread *worker = QThread::create([]() { Log::instance()->info("from worker"); });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        // The worker has already finished, yet the row may appear only once this thread's event
        // loop runs, which QTRY_COMPARE keeps spinning until the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, 60000);
        QCOMPARE(model.index(0, LogModel::COLUMN_MSG).data().toString(), QString("from worker"));
    }
};

QTEST_MAIN(TestLogModel)
#include "tst_LogModel.moc"

/*
 * Tests the Plot widget and its settings dialog with Qt Test. It covers coalesced redraws,
 * autoscaling over all graphs, group-by-group redraws, loading and saving of axis settings, and
 * the dialog's checks on bounds. Small helpers build axis configs, add two-point graphs, and drain
 * the event loop before a test starts counting afterReplot signals. Logging subclasses of the
 * graph and the plot write draw and paint events into one shared string list, so a test can see
 * which graphs were drawn before the first paint. Dialog tests start a polling timer before the
 * double-click that opens the modal dialog, and the timer acts on the dialog once it is active.
 */
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <functional>

#include "AppIdentity.h"
#include "ModalAnswerer.h"
#include "NamedChild.h"
#include "SettingsSandbox.h"
#include "plot/KvMeasStudioPlot.h"
#include "plot/PlotConfigDialog.h"

using namespace KvMeasStudio;

// Registers AxeConfig as a metatype so data-driven rows can carry it through addColumn and QFETCH.
Q_DECLARE_METATYPE(PlotConfigDialog::AxeConfig)

namespace {

// Builds one axis config from its three fields without checking them, so tests can pass reversed
// or equal bounds on purpose.
PlotConfigDialog::AxeConfig axe(bool autoScale, double min, double max)
{
    PlotConfigDialog::AxeConfig a;
    a.autoScale = autoScale;
    a.min = min;
    a.max = max;
    return a;
}

PlotConfigDialog::Config config(PlotConfigDialog::AxeConfig x, PlotConfigDialog::AxeConfig y)
{
    PlotConfigDialog::Config c;
    c.x = x;
    c.y = y;
    return c;
}

// On a mismatch, QCOMPARE returns from this helper only. The caller keeps running, but the test is
// already marked failed.
void compareAxe(const PlotConfigDialog::AxeConfig &actual, const PlotConfigDialog::AxeConfig &expected)
{
    QCOMPARE(actual.autoScale, expected.autoScale);
    QCOMPARE(actual.min, expected.min);
    QCOMPARE(actual.max, expected.max);
}

// Runs `act` on the plot settings dialog once it is the active modal
// window; the dialog is opened by the caller right after this call.
void onConfigDialog(std::function<void(PlotConfigDialog *)> act, bool *done)
{
    // The timer has no parent and deletes itself once the dialog is found. It polls every 20 ms
    // because the dialog's exec blocks the caller, so only the nested event loop can run the
    // lambda.
    QTimer *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act, done]() {
        // Any other modal widget, such as a message box, fails the cast, and polling goes on.
        auto *dlg = qobject_cast<PlotConfigDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // The timer stops before act runs, so a nested event loop inside act cannot fire it a
        // second time.
        poll->stop();
        poll->deleteLater();
        act(dlg);
        *done = true;
    });
    poll->start();
}

// Lets the plot's own start-up redraw happen before a test counts redraws.
void settle()
{
    // Posted events are delivered first, then any pending events are processed, so work queued at
    // construction is done before a spy is attached.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void addLine(Plot &plot, double x0, double x1, double y0, double y1)
{
    // The graph uses the plot's default axes. Its two points make a line spanning x0..x1 and
    // y0..y1.
    QCPGraph *g = plot.addGraph();
    g->addData(x0, y0);
    g->addData(x1, y1);
}

// Graphs and a plot that note when they draw and paint.
class LoggingGraph : public QCPGraph {
public:
    // The log is not owned, so the caller's list must outlive the graph.
    LoggingGraph(QCPAxis *x, QCPAxis *y, QStringList *log) : QCPGraph(x, y), m_log(log) {}

protected:
    // The name is logged before drawing, so the log's order is the order in which graphs began to
    // draw.
    void draw(QCPPainter *painter) override
    {
        *m_log << name();
        QCPGraph::draw(painter);
    }

private:
    QStringList *m_log;
};

class LoggingPlot : public Plot {
public:
    explicit LoggingPlot(QStringList *log) : Plot(nullptr), m_log(log) {}

protected:
    // The "paint" entry splits the log: graph names before it were drawn before that picture
    // reached the screen.
    void paintEvent(QPaintEvent *event) override
    {
        *m_log << QStringLiteral("paint");
        Plot::paintEvent(event);
    }

private:
    QStringList *m_log;
};

// Graphs 0 .. n-1 in groups of their own, each a line from i to n - i that
// logs its drawing, and the first paced redraw of them all done.
void addLoggedGroups(Plot &plot, int n, QStringList *log)
{
    // With n = 20, graph 3 runs from (0, 3) to (10, 17) on its own layer, graphLayer(3).
    for (int i = 0; i < n; ++i) {
        // Constructing a QCPGraph with the plot's axes registers it with that plot, which then
        // owns it.
        QCPGraph *g = new LoggingGraph(plot.xAxis, plot.yAxis, log);
        g->setName(QStringLiteral("g%1").arg(i));
        g->setLayer(plot.graphLayer(i));
        g->addData(0, i);
        g->addData(10, n - i);
    }
    // The first redraw after new groups sets up their buffers at once.
    plot.replot();
    settle();
    // The spy is attached after settle, so the start-up redraw and the replot above are not
    // counted.
    QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
    plot.requestRelpot();
    QTRY_COMPARE_WITH_TIMEOUT(replots.count(), 1, 60000);
    // Updates stay off while groups are redrawn in steps, so their return marks the end of the
    // paced redraw.
    QTRY_VERIFY_WITH_TIMEOUT(plot.updatesEnabled(), 60000);
    settle();
    // Clearing the log leaves the caller with only the drawing that happens after setup.
    log->clear();
}

} // namespace

class TestPlot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppIdentity::apply();
    }

    // Fifty requests must give no redraw at once and exactly one later.
    void coalescesRedrawRequests()
    {
        Plot plot(nullptr);
        settle();
        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        for (int i = 0; i < 50; ++i)
            plot.requestRelpot();
        QCOMPARE(replots.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(replots.count(), 1, 60000);
        // The timer is single-shot: no request, no redraw.
        QTest::qWait(150);
        QCOMPARE(replots.count(), 1);

        // Once the single-shot timer has fired, new requests start another cycle, and two requests
        // again collapse into one redraw, for a count of 2.
        plot.requestRelpot();
        plot.requestRelpot();
        QTRY_COMPARE_WITH_TIMEOUT(replots.count(), 2, 60000);
    }

    void redrawRescalesAutomaticAxesOverAllGraphs()
    {
        KvTest::SettingsSandbox sandbox;
        Plot plot(nullptr);
        // x is automatic and y is fixed at -1..1.
        PlotConfigDialog::Config cfg = config(axe(true, 0, 100), axe(false, -1, 1));
        QSettings set;
        plot.loadConfig(set, QStringLiteral("p"), &cfg);

        addLine(plot, 2, 7, -3, 4);
        addLine(plot, -1, 5, 0, 9);
        // The hidden graph spans x -1..5 and the visible one 2..7. Their union, -1..7, can only
        // come out if hidden graphs are included.
        plot.graph(1)->setVisible(false);
        settle();
        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        plot.requestRelpot();
        QTRY_COMPARE_WITH_TIMEOUT(replots.count(), 1, 60000);

        // Hidden graphs count too; the fixed axis keeps its range.
        QCOMPARE(plot.xAxis->range().lower, -1.0);
        QCOMPARE(plot.xAxis->range().upper, 7.0);
        // The y data spans -3..9, yet the fixed axis stays at -1..1.
        QCOMPARE(plot.yAxis->range().lower, -1.0);
        QCOMPARE(plot.yAxis->range().upper, 1.0);
    }

    // Graphs in several groups are redrawn a group at a time when the axes
    // move; the screen then shows every group's graphs, as a redraw done at
    // once does, and nothing in between.
    void redrawInStepsShowsEveryGroup()
    {
        Plot plot(nullptr);
        plot.resize(400, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        for (int i = 0; i < 20; ++i) {
            addLine(plot, 0, 10, i, 20 - i);
            plot.graph(i)->setLayer(plot.graphLayer(i));
            // Hues i*17 run from 0 to 323, all distinct, so a missing group would change the
            // picture.
            plot.graph(i)->setPen(QPen(QColor::fromHsv(i * 17, 255, 200)));
        }
        // The first redraw after new groups sets up their buffers at once.
        plot.replot();
        settle();
        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        bool screenHeld = false;
        // The check runs at afterReplot time: updates still off then means the screen is held
        // while the groups are redrawn in steps.
        connect(&plot, &QCustomPlot::afterReplot, this, [&]() { screenHeld = !plot.updatesEnabled(); });
        plot.requestRelpot();
        QTRY_COMPARE_WITH_TIMEOUT(replots.count(), 1, 60000);
        QVERIFY(screenHeld);
        QTRY_VERIFY_WITH_TIMEOUT(plot.updatesEnabled(), 60000);
        // The steps themselves emit no further afterReplot, so the count stays at one.
        QCOMPARE(replots.count(), 1);
        const QImage stepwise = plot.grab().toImage();

        // A full synchronous replot must give the same picture pixel for pixel.
        plot.replot();
        QCOMPARE(plot.grab().toImage(), stepwise);
        for (int i = 0; i < 20; ++i)
            QVERIFY(plot.graph(i)->layer()->visible());
    }

    // New data in several groups, with the axes staying, reach the screen
    // together in the first picture painted after them: no group waits
    // behind another for a later redraw.
    void newDataOfEveryChangedGroupIsPaintedAtOnce()
    {
        KvTest::SettingsSandbox sandbox;
        QStringList log;
        LoggingPlot plot(&log);
        // The fixed ranges x 0..10 and y -1..21 contain every line for n = 20, whose y runs 0..20.
        // The axes therefore never move, and only groups with new data need drawing.
        PlotConfigDialog::Config cfg = config(axe(false, 0, 10), axe(false, -1, 21));
        QSettings set;
        plot.loadConfig(set, QStringLiteral("p"), &cfg);
        plot.resize(400, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        addLoggedGroups(plot, 20, &log);

        // Group 19 is changed before groups 2 and 3, so an order-based delay of later groups would
        // show.
        for (int i : {19, 2, 3}) {
            plot.graph(i)->addData(5, 0);
            plot.requestGraphRedraw(plot.graph(i));
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("paint")), 60000);
        // Only the entries logged before the first paint count.
        const QStringList beforePaint = log.mid(0, log.indexOf(QStringLiteral("paint")));
        for (const char *name : {"g2", "g3", "g19"})
            QVERIFY2(beforePaint.contains(QLatin1String(name)), qPrintable(beforePaint.join(' ')));
        // A group without new data is not drawn again.
        QVERIFY2(!beforePaint.contains(QStringLiteral("g12")), qPrintable(beforePaint.join(' ')));
    }

    // Paints that put no redraw on screen (exposes, grabs) leave the rest
    // and the redraw asked for as they were, however often they come and
    // however long each takes (a large window of many groups: each paint
    // blends every buffer).
    void frequentPaintsDoNotHoldBackARedraw()
    {
        QStringList log;
        Plot plot(nullptr);
        // A large window with 100 groups makes each paint slow, since every buffer is blended.
        plot.resize(1000, 900);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        addLoggedGroups(plot, 100, &log);

        plot.graph(50)->addData(5, 0);
        plot.requestGraphRedraw(plot.graph(50));
        // These are snapshots taken before the grabs. Each grab renders the widget without putting
        // a redraw on screen.
        const qint64 rest = plot.restMs();
        const int due = plot.redrawDueInMs();
        QVERIFY(due >= 0);
        for (int i = 0; i < 5; ++i)
            plot.grab();
        QCOMPARE(plot.restMs(), rest);
        const int dueAfter = plot.redrawDueInMs();
        // The due time may shrink as time passes but must not be pushed back by the grabs.
        QVERIFY2(dueAfter >= 0 && dueAfter <= due, qPrintable(QString("%1 ms, %2 before").arg(dueAfter).arg(due)));
        // The comma operator grabs on every retry and then checks the log, so the pending redraw
        // must run even while grabs keep coming.
        QTRY_VERIFY_WITH_TIMEOUT((plot.grab(), log.contains(QStringLiteral("g50"))), 60000);
    }

    void constructorGivesUsableRanges()
    {
        Plot plot(nullptr);
        QVERIFY(plot.xAutoScale());
        QVERIFY(plot.yAutoScale());
        // Both default ranges must be non-empty so an unconfigured plot can draw.
        QVERIFY(plot.config().x.min < plot.config().x.max);
        QVERIFY(plot.config().y.min < plot.config().y.max);
    }

    void loadsAxisSettings_data()
    {
        // Stored keys are relative to the plot's key. Values may be numbers, booleans or text.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<PlotConfigDialog::AxeConfig>("expectedX");
        QTest::addColumn<PlotConfigDialog::AxeConfig>("expectedY");

        // Defaults of every row: x automatic 0..100, y fixed -140..0.
        QTest::newRow("nothing stored") << QVariantMap() << axe(true, 0, 100) << axe(false, -140, 0);
        // Only max is stored, so min comes from the default 0 and autoscale is off.
        QTest::newRow("only max, autoscale off")
            << QVariantMap{{"x/max", 50}, {"x/autoscale", false}} << axe(false, 0, 50) << axe(false, -140, 0);
        QTest::newRow("autoscale on over a fixed default")
            << QVariantMap{{"y/autoscale", true}} << axe(true, 0, 100) << axe(true, -140, 0);
        // The text "abc" falls back to the x default 0, while the text "-60.5" is read as a
        // number.
        QTest::newRow("min is text") << QVariantMap{{"x/min", "abc"}, {"y/min", "-60.5"}} << axe(true, 0, 100)
                                     << axe(false, -60.5, 0);
        QTest::newRow("min not finite")
            << QVariantMap{{"x/min", "nan"}, {"y/max", "inf"}} << axe(true, 0, 100) << axe(false, -140, 0);
        // A range whose ends meet is read as the default, fixed or not.
        QTest::newRow("equal bounds")
            << QVariantMap{{"y/min", 0}, {"y/max", 0}, {"x/min", 5}, {"x/max", 5}} << axe(true, 0, 100)
            << axe(false, -140, 0);
        // A stored y min of 0 meets the default max of 0, so y falls back to its default -140..0.
        QTest::newRow("stored min meets the default max")
            << QVariantMap{{"y/min", "0"}, {"y/autoscale", false}} << axe(true, 0, 100) << axe(false, -140, 0);
        QTest::newRow("all keys")
            << QVariantMap{{"x/min", 1.5}, {"x/max", 2.5}, {"x/autoscale", false},
                           {"y/min", -3}, {"y/max", 3}, {"y/autoscale", true}}
            << axe(false, 1.5, 2.5) << axe(true, -3, 3);
    }

    void loadsAxisSettings()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(PlotConfigDialog::AxeConfig, expectedX);
        QFETCH(PlotConfigDialog::AxeConfig, expectedY);

        KvTest::SettingsSandbox sandbox;
        {
            // The writer goes out of scope before the plot reads the same settings.
            QSettings set;
            // Nesting under "Outer" checks that loadConfig reads relative to the current group and
            // leaves that group in place, as checked after the call.
            set.beginGroup("Outer");
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                set.setValue("plotKey/" + it.key(), it.value());
        }

        Plot plot(nullptr);
        PlotConfigDialog::Config def = config(axe(true, 0, 100), axe(false, -140, 0));
        QSettings set;
        set.beginGroup("Outer");
        plot.loadConfig(set, "plotKey", &def);
        QCOMPARE(set.group(), QString("Outer"));

        compareAxe(plot.config().x, expectedX);
        compareAxe(plot.config().y, expectedY);
        QCOMPARE(plot.xAutoScale(), expectedX.autoScale);
        QCOMPARE(plot.yAutoScale(), expectedY.autoScale);
        // Only fixed axes take their range at load time; automatic ones are set by a later redraw.
        if (!expectedX.autoScale)
            QCOMPARE(plot.xAxis->range(), QCPRange(expectedX.min, expectedX.max));
        if (!expectedY.autoScale)
            QCOMPARE(plot.yAxis->range(), QCPRange(expectedY.min, expectedY.max));
    }

    void savesWhatItLoads()
    {
        KvTest::SettingsSandbox sandbox;
        // Values such as -2.25, 12.5 and 7.125 are exact in binary, so they survive a round trip
        // unchanged.
        PlotConfigDialog::Config cfg = config(axe(false, -2.25, 12.5), axe(true, -7, 7.125));
        {
            Plot plot(nullptr);
            QSettings set;
            plot.loadConfig(set, "timePlot", &cfg);
            // saveConfig writes under the key given to loadConfig, as the reads below under
            // "timePlot" show.
            plot.saveConfig(set);
        }
        QSettings set;
        QCOMPARE(set.value("timePlot/x/min").toDouble(), -2.25);
        QCOMPARE(set.value("timePlot/x/autoscale").toBool(), false);
        QCOMPARE(set.value("timePlot/y/max").toDouble(), 7.125);

        Plot again(nullptr);
        // No default config is passed, so every value must come from what was stored.
        again.loadConfig(set, "timePlot");
        compareAxe(again.config().x, cfg.x);
        compareAxe(again.config().y, cfg.y);
    }

    void dialogShowsAndReturnsTheConfig()
    {
        PlotConfigDialog::Config cfg = config(axe(true, 1.23456, 9.5), axe(false, -140, 0));
        // The last two arguments are the decimals for the x and y spin boxes, checked as 3 and 2
        // below.
        PlotConfigDialog dlg(nullptr, cfg, 3, 2);
        QCOMPARE(dlg.windowTitle(), QString("Graphic settings"));
        QVERIFY(KvTest::namedChild<QCheckBox>(&dlg, "XScaleAuto")->isChecked());
        QVERIFY(!KvTest::namedChild<QCheckBox>(&dlg, "YScaleAuto")->isChecked());
        auto *xMin = KvTest::namedChild<QDoubleSpinBox>(&dlg, "XMin");
        QCOMPARE(xMin->decimals(), 3);
        // 1.23456 shown with 3 decimals becomes 1.235.
        QCOMPARE(xMin->value(), 1.235);
        QCOMPARE(KvTest::namedChild<QDoubleSpinBox>(&dlg, "XMax")->value(), 9.5);
        QCOMPARE(KvTest::namedChild<QDoubleSpinBox>(&dlg, "YMin")->decimals(), 2);
        QCOMPARE(KvTest::namedChild<QDoubleSpinBox>(&dlg, "YMin")->value(), -140.0);

        // A minimum above the maximum is handed on as entered.
        KvTest::namedChild<QCheckBox>(&dlg, "XScaleAuto")->setChecked(false);
        xMin->setValue(30);
        KvTest::namedChild<QDoubleSpinBox>(&dlg, "XMax")->setValue(20);
        KvTest::namedChild<QCheckBox>(&dlg, "YScaleAuto")->setChecked(true);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        compareAxe(dlg.config().x, axe(false, 30, 20));
        // Turning y autoscale on keeps its stored bounds of -140..0.
        compareAxe(dlg.config().y, axe(true, -140, 0));
    }

    // With automatic scaling off, equal bounds are refused with a box and
    // the dialog stays open; automatic scaling does not use them.
    void equalBoundsRefused_data()
    {
        QTest::addColumn<bool>("xAuto");
        QTest::addColumn<bool>("yAuto");
        // An empty refusedAxis means no refusal is expected.
        QTest::addColumn<QString>("refusedAxis");
        QTest::newRow("x fixed") << false << true << "X axe";
        QTest::newRow("y fixed") << true << false << "Y axe";
        QTest::newRow("both automatic") << true << true << QString();
    }

    void equalBoundsRefused()
    {
        QFETCH(bool, xAuto);
        QFETCH(bool, yAuto);
        QFETCH(QString, refusedAxis);
        // The answerer counts the message boxes shown while it exists and records the last one's
        // icon, title and text.
        KvTest::ModalAnswerer answerer;
        // Both ranges are empty (x 3..3, y 0..0), so the refused axis depends only on which one is
        // fixed.
        PlotConfigDialog dlg(nullptr, config(axe(xAuto, 3, 3), axe(yAuto, 0, 0)), 2, 2);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The real OK button is clicked, so the check runs the way a user would trigger it.
        KvTest::namedChild<QDialogButtonBox>(&dlg, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (refusedAxis.isEmpty()) {
            QCOMPARE(answerer.count(), 0);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().icon, QMessageBox::Warning);
        QCOMPARE(answerer.last().title, QString("Graphic settings"));
        QCOMPARE(answerer.last().text,
                 refusedAxis + ": the minimum value equals the maximum value. "
                               "Enter two different values or turn on autoscale.");
        QVERIFY(dlg.isVisible());

        // Set apart, the range is taken.
        auto *max = KvTest::namedChild<QDoubleSpinBox>(&dlg, xAuto ? "YMax" : "XMax");
        // Raising max by one gives the fixed axis a range one wide, which is checked below.
        max->setValue(max->value() + 1);
        KvTest::namedChild<QDialogButtonBox>(&dlg, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        // No second box is shown for the valid range.
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const PlotConfigDialog::AxeConfig fixed = xAuto ? dlg.config().y : dlg.config().x;
        QCOMPARE(fixed.max - fixed.min, 1.0);
    }

    void doubleClickEditsTheAxes()
    {
        KvTest::SettingsSandbox sandbox;
        Plot plot(nullptr);
        plot.resize(400, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        PlotConfigDialog::Config cfg = config(axe(true, 0, 100), axe(true, -10, 10));
        QSettings set;
        plot.loadConfig(set, "timePlot", &cfg);
        // The decimals set here show up as the x spin box's 3 decimals in the dialog.
        plot.setCfgDecimals(3, 5);

        // Cancelling changes nothing.
        bool done = false;
        // The poller is set up before the double-click because the modal dialog blocks the click
        // call until it closes.
        onConfigDialog([](PlotConfigDialog *dlg) {
            KvTest::namedChild<QCheckBox>(dlg, "XScaleAuto")->setChecked(false);
            dlg->reject();
        }, &done);
        QTest::mouseDClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        // Rejecting the dialog keeps the earlier config, even though the checkbox was changed.
        QVERIFY(plot.xAutoScale());

        done = false;
        int xDecimals = -1;
        onConfigDialog([&xDecimals](PlotConfigDialog *dlg) {
            xDecimals = KvTest::namedChild<QDoubleSpinBox>(dlg, "XMin")->decimals();
            KvTest::namedChild<QCheckBox>(dlg, "XScaleAuto")->setChecked(false);
            KvTest::namedChild<QDoubleSpinBox>(dlg, "XMin")->setValue(0);
            KvTest::namedChild<QDoubleSpinBox>(dlg, "XMax")->setValue(20);
            dlg->accept();
        }, &done);
        // The spy is attached just before the accepted edit, so the one replot counted comes from
        // applying it.
        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        QTest::mouseDClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        QCOMPARE(xDecimals, 3);
        // Shown at once, not at the next coalesced redraw.
        QCOMPARE(replots.count(), 1);
        QCOMPARE(plot.xAxis->range(), QCPRange(0, 20));
        QVERIFY(!plot.xAutoScale());
        QVERIFY(plot.yAutoScale());

        // A fresh plot reloading "timePlot" must see the edited x and the untouched y.
        plot.saveConfig(set);
        Plot again(nullptr);
        again.loadConfig(set, "timePlot");
        compareAxe(again.config().x, axe(false, 0, 20));
        compareAxe(again.config().y, axe(true, -10, 10));
    }
};

// QTEST_MAIN creates a full QApplication, which these widget tests need.
QTEST_MAIN(TestPlot)
#include "tst_Plot.moc"

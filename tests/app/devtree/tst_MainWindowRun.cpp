#include <QtTest>
#include <QAction>
#include <QTableWidget>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "ChannelSignalParamPanel.h"
#include "Environment.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "SimClock.h"
#include "devs/DeviceTree.h"
#include "devs/Device.h"
#include "m730Resolver.h"
#include "m730sim.h"

using namespace KvMeasStudio;

namespace {

// Serial numbers and locations with markup and control characters, as a
// module may report them.
const char *const markupBench =
    "[markup]\n"
    "model = N730\n"
    "variant = UsbDac\n"
    "serial = <b>X</b><i>1</i>\n"
    "location = <table><tr><td>usb 1-1\n"
    "fault = M730_StreamsStart, -9\n"
    "[controls]\n"
    "model = R36\n"
    "variant = UsbDac\n"
    "serial = R\x01<i>2</i>\x07\n"
    "location = usb\x1b[31m 1-2\n";

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

// The application on the simulated bench, driven as a user would.
class TestMainWindowRun : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;

    QAction *action(const char *name) const { return m_win->findChild<QAction *>(name); }

    static QStringList serials() { return {"N7300117", "R3600042", "P7300009"}; }

    // On the manual clock (see init) a module runs until it is stopped,
    // however long the test is starved.
    static int runningModules()
    {
        int n = 0;
        for (const QString &serial : serials()) {
            m730sim_state st;
            if (m730sim_get_state(m730sim_module_find(qPrintable(serial)), &st) == 0 && st.running)
                ++n;
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        // The built-in bench: one module of each model.
        qunsetenv("M730SIM_BENCH");
        AppIdentity::apply();
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
        // New device objects for the new bench: the reset drops every handle.
        m730sim_reset("");
        KvMeas::m730Resolver::resolver()->getDevList();
        QCOMPARE(m730sim_reset(nullptr), 0);
        QVERIFY(KvTest::useManualClock(serials()));
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
    }

    void cleanup()
    {
        m_win->close();
        delete m_win;
        m730sim_fault_clear();
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
    }

    void startAcquiresFromEveryTickedModule()
    {
        QTreeWidget *tree = m_win->findChild<QTreeWidget *>("devicesTree");
        QCOMPARE(tree->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(tree->topLevelItem(i)->checkState(0), Qt::Checked);
        DeviceTree *devTree = Environment::instance()->deviceTree();
        QCOMPARE(devTree->selectedList().size(), 3);

        action("actionStart")->trigger();
        QCOMPARE(m_answerer->count(), 0);
        QVERIFY(devTree->runInProgress());
        QCOMPARE(runningModules(), 3);

        // One row per enabled channel: the default configuration enables one.
        QTableWidget *table = Environment::instance()->chSignalParamsPanel()->table();
        QCOMPARE(table->rowCount(), 3);
        // The parameters of every row fill in as blocks arrive.
        QTRY_VERIFY_WITH_TIMEOUT(
            [table] {
                KvTest::feedClock(serials());
                for (int r = 0; r < table->rowCount(); ++r) {
                    QTableWidgetItem *cell = table->item(r, ChannelSignalParamPanel::column_par_first);
                    if (!cell || cell->text().isEmpty())
                        return false;
                }
                return true;
            }(),
            60000);

        action("actionStop")->trigger();
        QVERIFY(!devTree->runInProgress());
        QCOMPARE(runningModules(), 0);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(m_answerer->count(), 0);
    }

    // A red item ticked by hand is in the selected list but not open: Start
    // reports it and runs the others.
    void tickedModuleThatIsNotOpenFailsStartCleanly()
    {
        m730sim_fault rule;
        m730sim_fault_init(&rule, "M730_OpenByDevRecord", M730_ERR_DEVICE_OPEN);
        rule.module_id = m730sim_module_find("R3600042");
        QVERIFY(m730sim_fault_add(&rule) > 0);
        action("actionRefreshDevList")->trigger();
        QTreeWidget *tree = m_win->findChild<QTreeWidget *>("devicesTree");
        QTreeWidgetItem *r36 = tree->topLevelItem(1);
        QCOMPARE(r36->foreground(0), QBrush(Qt::red));
        r36->setCheckState(0, Qt::Checked);
        QCOMPARE(Environment::instance()->deviceTree()->selectedList().size(), 3);

        action("actionStart")->trigger();
        QVERIFY(m_answerer->waitForCount(1));
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Data acquisition error"));
        QCOMPARE(runningModules(), 2);
        QVERIFY(!m_log->matching(KvMeas::LogLevel::Error, "R3600042").isEmpty());
        action("actionStop")->trigger();
        QCOMPARE(runningModules(), 0);
    }

    void moduleTextShownLiterally()
    {
        m730sim_reset("");
        action("actionRefreshDevList")->trigger();
        QCOMPARE(m730sim_reset(markupBench), 0);
        action("actionRefreshDevList")->trigger();

        QTreeWidget *tree = m_win->findChild<QTreeWidget *>("devicesTree");
        QCOMPARE(tree->topLevelItemCount(), 2);
        const QString markup = tree->topLevelItem(0)->text(0);
        QVERIFY2(markup.contains(", <b>X</b><i>1</i> (<table><tr><td>usb 1-1)"), qPrintable(markup));
        // Control characters are dropped where the text enters the application.
        const QString controls = tree->topLevelItem(1)->text(0);
        QVERIFY2(controls.contains(", R<i>2</i> (usb[31m 1-2)"), qPrintable(controls));
        QVERIFY(!hasControlCharacter(controls));

        // The marked-up module fails to start (the bench's fault); its box
        // shows the text as it is.
        action("actionStart")->trigger();
        QVERIFY(m_answerer->waitForCount(1));
        QCOMPARE(m_answerer->last().title, QString("Data acquisition error"));
        QVERIFY2(m_answerer->last().text.startsWith(markup.left(markup.indexOf(" (<table>")) + ": "),
                 qPrintable(m_answerer->last().text));
        QCOMPARE(m_answerer->last().textFormat, Qt::PlainText);
        action("actionStop")->trigger();
    }
};

QTEST_MAIN(TestMainWindowRun)
#include "tst_MainWindowRun.moc"

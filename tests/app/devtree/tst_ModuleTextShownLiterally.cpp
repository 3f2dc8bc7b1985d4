/*
 * Checks that serial numbers and locations containing markup and control characters reach the
 * device tree and the acquisition error box as literal text. init loads a two-module bench into
 * the simulator before MainWindow is built, so the window's tree shows that bench without a
 * refresh. cleanup clears simulator faults so that the stream-start rule added by the test stays
 * within it. The test adds that fault for the marked-up module only, triggers Start, and inspects
 * the message box that ModalAnswerer captured.
 */
#include <QtTest>
#include <QAction>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "m730Resolver.h"
#include "m730sim.h"

using namespace KvMeasStudio;

namespace {

// Serial numbers, locations and instance names with markup and control
// characters, as a module or the network may report them.
const char *const bench =
    "[markup]\n"
    "model = N730\n"
    "variant = UsbDac\n"
    "serial = <b>X</b><i>1</i>\n"
    "location = <table><tr><td>usb 1-1\n"
    "instance_name = <h1>lab</h1>\n"
    "[controls]\n"
    "model = R36\n"
    "variant = UsbDac\n"
    "serial = R\x01<i>2</i>\x07\n"
    "location = usb\x1b[31m 1-2\n"
    "instance_name = bench\x02<br>\n";

// Returns true at the first character in the Unicode control category; empty text gives false.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

class TestModuleTextShownLiterally : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;

private slots:
    void initTestCase() { AppIdentity::apply(); }

    // Each helper is created per test and deleted in reverse order in cleanup.
    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
        // The resolver lists an empty bench before the real bench is loaded, so device objects
        // from an earlier bench are not reused; the second reset must return 0 for the bench text
        // to be accepted.
        m730sim_reset("");
        KvMeas::m730Resolver::resolver()->getDevList();
        QCOMPARE(m730sim_reset(bench), 0);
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

    void deviceTreeAndErrorBox()
    {
        QTreeWidget *tree = m_win->findChild<QTreeWidget *>("devicesTree");
        QCOMPARE(tree->topLevelItemCount(), 2);
        // The markup serial and location must appear unchanged, tags included.
        const QString markup = tree->topLevelItem(0)->text(0);
        QVERIFY2(markup.contains("<b>X</b><i>1</i>") && markup.contains("(<table><tr><td>usb 1-1)"),
                 qPrintable(markup));
        // Control characters are dropped where the text enters the application.
        const QString controls = tree->topLevelItem(1)->text(0);
        // The bytes 0x01 and 0x07 around the serial and the escape byte in the location are gone,
        // while the printable text after the escape byte stays.
        QVERIFY2(controls.contains("R<i>2</i>") && controls.contains("(usb[31m 1-2)"), qPrintable(controls));
        QVERIFY(!hasControlCharacter(controls));

        // Only the marked-up module fails to start; its box shows the text as it is.
        m730sim_fault rule;
        m730sim_fault_init(&rule, "M730_StreamsStart", M730_ERR_IO);
        // The module is found by its serial exactly as written in the bench, markup included.
        rule.module_id = m730sim_module_find("<b>X</b><i>1</i>");
        QVERIFY(m730sim_fault_add(&rule) > 0);
        m_win->findChild<QAction *>("actionStart")->trigger();
        QVERIFY(m_answerer->waitForCount(1));
        const KvTest::ModalSeen box = m_answerer->last();
        QCOMPARE(box.title, QString("Data acquisition error"));
        // The box text begins with the model and carries the raw serial followed by ": ".
        QVERIFY2(box.text.startsWith("N730") && box.text.contains(", <b>X</b><i>1</i>: "), qPrintable(box.text));
        // Plain text format means the tags in the serial are shown, not rendered.
        QCOMPARE(box.textFormat, Qt::PlainText);
        // The other module started, so Stop is needed before cleanup.
        m_win->findChild<QAction *>("actionStop")->trigger();
    }
};

QTEST_MAIN(TestModuleTextShownLiterally)
#include "tst_ModuleTextShownLiterally.moc"

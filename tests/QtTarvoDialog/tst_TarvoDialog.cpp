// The firmware update dialog running the stand-in loader (or a small shell
// script in its place) as a user would see it: stage, progress, boxes, output.
#include <QtTest>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "ModalAnswerer.h"
#include "NamedChild.h"
#include "StateFile.h"
#include "TarvoDialog.h"

#include <sys/wait.h>

namespace {

// The module's serial: it is passed to the loader in --serial and is the key of the module
// recorded in init.
const char *const serial = "1T000101";
// Expected both as box text and as stage label when the loader cannot be run, and as the box text
// after a crash.
const char *const cannotExecute = "Cannot execute tarvo process";

// The dialog's widgets, found by object name, and its QProcess, found by type; the pointers belong
// to the dialog and last only as long as it does.
struct View {
    QLabel *stage;
    QProgressBar *bar;
    QPlainTextEdit *out;
    QDialogButtonBox *buttons;
    QPushButton *details;
    QProcess *loader;
};

View viewOf(TarvoDialog &dlg)
{
    using KvTest::namedChild;
    return View{namedChild<QLabel>(&dlg, "stageLbl"),        namedChild<QProgressBar>(&dlg, "bootProgress"),
                namedChild<QPlainTextEdit>(&dlg, "outputText"), namedChild<QDialogButtonBox>(&dlg, "buttonBox"),
                namedChild<QPushButton>(&dlg, "btnDetails"),    dlg.findChild<QProcess *>()};
}

// Reads the first argument of each recorded valueChanged emission, giving the bar's values in the
// order it took them.
QList<int> valuesOf(const QSignalSpy &spy)
{
    QList<int> ret;
    for (const QList<QVariant> &args : spy)
        ret << args.at(0).toInt();
    return ret;
}

// Texts of every message box the answerer has seen, in the order they appeared.
QStringList boxTexts(const KvTest::ModalAnswerer &answerer)
{
    QStringList ret;
    for (const KvTest::ModalSeen &s : answerer.seen())
        ret << s.text;
    return ret;
}

} // namespace

class TestTarvoDialog : public QObject {
    Q_OBJECT
private:
    // Holds the firmware file and the fake loader; it is removed with the test object.
    QTemporaryDir m_dir;
    // PATH as it was at start, restored after each test and kept behind the fake loader's
    // directory.
    QByteArray m_path;

    // A firmware file of 8192 bytes for the module, so the loader reports
    // half of it written as 4096 of 8192.
    QString firmware() const
    {
        const QString path = m_dir.filePath("fw.bin");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray header("M730FW N730 1.4.2\n");
        f.write(header);
        // The 18-byte header counts towards the size, so 8174 bytes of padding bring the file to
        // exactly 8192.
        f.write(QByteArray(8192 - header.size(), '\x5a'));
        return path;
    }

    // Calls firmware(), so each dialog built with these arguments rewrites the file.
    QStringList loaderArgs() const
    {
        return {QString("--serial=") + serial, "usb", "-r", "--recovery", "--hash", "--con-time=5000",
                "--devname=N730", firmware()};
    }

    // Puts a script in place of the loader, first on PATH.
    void fakeLoader(const QByteArray &script)
    {
        QDir(m_dir.path()).mkpath("fake");
        QFile f(m_dir.filePath("fake/tarvo"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The fake directory goes first, so the script is found before any other tarvo, while the
        // rest of PATH still finds the commands the scripts use.
        qputenv("PATH", QFile::encodeName(m_dir.filePath("fake")) + ":" + m_path);
    }

    // Gives up after 60 s without output or end: a flood of output may take
    // longer than that on a starved machine without anything being wrong.
    static bool runToEnd(TarvoDialog &dlg)
    {
        // The quiet timer restarts on each chunk of loader output, so the 60 s count runs from the
        // last output; the wait ends once the button box is enabled, which marks the end of a run.
        const View v = viewOf(dlg);
        QElapsedTimer quiet;
        quiet.start();
        // Connected before show(), so output from the very start resets the timer.
        const QMetaObject::Connection output =
            QObject::connect(v.loader, &QProcess::readyReadStandardOutput, &dlg, [&quiet] { quiet.start(); });
        dlg.show();
        while (!v.buttons->isEnabled() && quiet.elapsed() < 60000)
            QTest::qWait(10);
        // The lambda refers to the local timer, so the connection is cut before that timer goes
        // out of scope.
        QObject::disconnect(output);
        return v.buttons->isEnabled();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Lets QSignalSpy record the ExitStatus argument of QProcess::finished.
        qRegisterMetaType<QProcess::ExitStatus>();
        m_path = qgetenv("PATH");
    }

    void init()
    {
        // Each test starts from a fresh state file that holds one module, N730 with the test
        // serial, in its bootloader over USB.
        QFile::remove(QString::fromStdString(m730simstate::StateFile::defaultPath()));
        m730simstate::StateFile state;
        QVERIFY(state.update([](m730simstate::State &st) {
            m730simstate::ModuleState &m = st.get("N730", serial);
            m.bootloader = true;
            m.boot_usb = true;
            return true;
        }));
    }

    void cleanup()
    {
        // Undoes fakeLoader and any scenario, so neither leaks into the next test.
        qputenv("PATH", m_path);
        qunsetenv("M730SIM_TARVO_SCENARIO");
    }

    void successfulRun_data()
    {
        // The scenarios reach the loader through M730SIM_TARVO_SCENARIO.
        QTest::addColumn<QByteArray>("scenario");
        QTest::newRow("plain") << QByteArray("ok");
        QTest::newRow("junk between the records, last line unterminated") << QByteArray("malformed;nonl");
    }

    void successfulRun()
    {
        QFETCH(QByteArray, scenario);
        qputenv("M730SIM_TARVO_SCENARIO", scenario);
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, loaderArgs(), 1500);
        const View v = viewOf(dlg);
        QSignalSpy values(v.bar, &QProgressBar::valueChanged);
        // QOverload picks the two-argument finished signal.
        QSignalSpy finished(v.loader, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QCOMPARE(v.stage->text(), QString("launch update process"));
        dlg.show();

        QVERIFY(finished.wait(60000));
        // Once the loader exits, the bar holds at 95 and the buttons stay disabled; Done comes
        // only later.
        QCOMPARE(v.bar->value(), 95);
        QVERIFY(v.stage->text() != "Done successfully");
        QVERIFY(!v.buttons->isEnabled());
        // The module is starting its new firmware: Escape waits for that.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(v.stage->text(), QString("Done successfully"), 60000);
        QCOMPARE(v.bar->value(), 100);
        QVERIFY(v.buttons->isEnabled());
        QVERIFY(dlg.succeeded());
        // Every value the bar took, in order: half the firmware written, 4096 of 8192, shows as
        // 47, half-way between 5 and 90 rounded down.
        QCOMPARE(valuesOf(values), (QList<int>{5, 47, 90, 95, 100}));
        // No message box at all on success.
        QCOMPARE(answerer.count(), 0);
        QVERIFY(v.out->toPlainText().contains("\nstart_app:start"));
        // The cut marker appears only in the malformed scenario.
        QCOMPARE(v.out->toPlainText().contains("[line cut after 64 KiB]"), scenario.contains("malformed"));

        // Shown again, it does not start the loader a second time.
        const QString output = v.out->toPlainText();
        dlg.hide();
        dlg.show();
        QTest::qWait(100);
        // After a second show the loader stays stopped and the output is unchanged.
        QCOMPARE(v.loader->state(), QProcess::NotRunning);
        QCOMPARE(v.out->toPlainText(), output);
    }

    void progressStaysWithinTheWritingRange()
    {
        // Progress records with negative, oversized, over-full, zero and non-numeric sizes, plus
        // one from another stage, and then the loader fails.
        fakeLoader("echo 'write_firmware:progress:cpl_size=-50:full_size=10'\n"
                   "echo 'write_firmware:progress:cpl_size=3:full_size=-10'\n"
                   "echo 'write_firmware:progress:cpl_size=9223372036854775807:full_size=1'\n"
                   "echo 'write_firmware:progress:cpl_size=20:full_size=10'\n"
                   "echo 'write_firmware:progress:cpl_size=5:full_size=0'\n"
                   "echo 'write_firmware:progress:cpl_size=x:full_size=10'\n"
                   "echo 'check_info:progress:cpl_size=9:full_size=10'\n"
                   "exit 1\n");
        // Empty arguments: the fake script ignores them.
        TarvoDialog dlg(nullptr, {}, 0);
        QSignalSpy values(viewOf(dlg).bar, &QProgressBar::valueChanged);
        QVERIFY(runToEnd(dlg));
        // From all of these records the bar only reaches 5 and 90, the ends of the writing range,
        // and ends at 5.
        QCOMPARE(valuesOf(values), (QList<int>{5, 90, 5}));
    }

    void detailsShowAndHideTheOutput()
    {
        fakeLoader("exit 1\n");
        TarvoDialog dlg(nullptr, {}, 0);
        const View v = viewOf(dlg);
        QVERIFY(runToEnd(dlg));
        QCOMPARE(v.details->text(), QString("Show details..."));
        QVERIFY(!v.out->isVisible());
        v.details->click();
        QCOMPARE(v.details->text(), QString("Hide details..."));
        QVERIFY(v.out->isVisible());
        // Shown output enlarges the dialog past 200 pixels.
        QVERIFY(dlg.height() > 200);
        v.details->click();
        QCOMPARE(v.details->text(), QString("Show details..."));
        QVERIFY(!v.out->isVisible());
    }

    void deviceErrorIsShownAfterItsLine()
    {
        qputenv("M730SIM_TARVO_SCENARIO", "error,stage=write_firmware,at=40,code=-1005,type=device");
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, loaderArgs(), 0);
        const View v = viewOf(dlg);
        QString outputAtBox;
        // Runs while the box is open and records the output at that moment, so the check below
        // proves the error line was appended before the box appeared.
        answerer.setInspector([&](QWidget *) { outputAtBox = v.out->toPlainText(); });
        QVERIFY(runToEnd(dlg));
        QVERIFY(answerer.waitForCount(1));

        QCOMPARE(answerer.last().title, QString("Error"));
        QCOMPARE(answerer.last().icon, QMessageBox::Critical);
        QCOMPARE(answerer.last().text, QString("Device error (-1005): Flash memory write error"));
        QVERIFY(outputAtBox.endsWith("write_firmware:error:err_type=device:err_code=-1005"));
        QCOMPARE(v.stage->text(), QString("Failed (exit code 1)"));
        // The bar stays where the error came, inside the writing range and below 90.
        QVERIFY(v.bar->value() >= 5 && v.bar->value() < 90);
        QTest::qWait(100);
        // After a short wait the count is still one: there is no second box for the same failure.
        QCOMPARE(answerer.count(), 1);
    }

    // None of these ends in "Done successfully".
    void failuresAreNotReportedAsSuccess_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QStringList>("boxes");
        // A crash shows the same box as a loader that cannot be run.
        QTest::newRow("crash mid-write") << QByteArray("crash,at=30") << QByteArray() << "Failed (the loader crashed)"
                                         << QStringList{cannotExecute};
        // A non-zero exit without an error record fails with no box.
        QTest::newRow("non-zero exit without error line") << QByteArray("exit,stage=write_sign,code=3") << QByteArray()
                                                          << "Failed (exit code 3)" << QStringList();
        // An error record wins over exit code 0, even with error code 0 and the whole image
        // written.
        QTest::newRow("error with code 0 and exit 0")
            << QByteArray()
            << QByteArray("echo 'write_firmware:progress:cpl_size=9:full_size=9'\n"
                          "echo 'start_app:error:err_type=device:err_code=0'\n")
            << "Failed (exit code 0)" << QStringList{"Device error (0): Unknown error"};
        // Markup in the error text must reach the box as literal text.
        QTest::newRow("markup in the loader's error text")
            << QByteArray() << QByteArray("echo 'a:error:err_type=utility:err_code=-77:err_str=<b>bold</b>'\nexit 4\n")
            << "Failed (exit code 4)" << QStringList{"Utility error (-77): <b>bold</b>"};
    }

    void failuresAreNotReportedAsSuccess()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QByteArray, script);
        QFETCH(QString, stage);
        QFETCH(QStringList, boxes);
        if (!script.isEmpty())
            fakeLoader(script);
        else
            qputenv("M730SIM_TARVO_SCENARIO", scenario);
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, loaderArgs(), 0);
        const View v = viewOf(dlg);
        QVERIFY(runToEnd(dlg));
        // Waits for as many boxes as the row expects (zero for one row); the short wait after it
        // lets any extra box show up.
        QVERIFY(answerer.waitForCount(boxes.size()));
        QTest::qWait(100);

        QCOMPARE(v.stage->text(), stage);
        QVERIFY(!dlg.succeeded());
        QCOMPARE(boxTexts(answerer), boxes);
        for (const KvTest::ModalSeen &seen : answerer.seen())
            QCOMPARE(seen.textFormat, Qt::PlainText);
        // No failure reaches 95, the value a finished loader shows before success.
        QVERIFY(v.bar->value() < 95);
    }

    // Exit code 0 without an error record is a success, whatever progress
    // the loader printed or left out.
    void exitZeroWithoutErrorIsSuccess_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("no output") << QByteArray("exit 0\n");
        QTest::newRow("junk, progress short of the whole image")
            << QByteArray("echo hello\necho ':::'\necho 'write_firmware:progress:cpl_size=1:full_size=2'\n");
    }

    void exitZeroWithoutErrorIsSuccess()
    {
        QFETCH(QByteArray, script);
        fakeLoader(script);
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, {}, 0);
        const View v = viewOf(dlg);
        // Nothing has succeeded before the run.
        QVERIFY(!dlg.succeeded());
        QVERIFY(runToEnd(dlg));
        QCOMPARE(v.stage->text(), QString("Done successfully"));
        QCOMPARE(v.bar->value(), 100);
        QVERIFY(dlg.succeeded());
        QCOMPARE(answerer.count(), 0);
    }

    void inputIsClosedAndTheLastLineIsRead()
    {
        // Waits for its input to end; the line that completes the writing
        // has no newline.
        fakeLoader("cat > /dev/null\nprintf 'write_firmware:start\\nwrite_firmware:progress:cpl_size=10:full_size=10'\n");
        // The script blocks in cat until its input closes, so the run ends only if the dialog
        // closes the loader's input; otherwise runToEnd gives up after 60 s without output.
        TarvoDialog dlg(nullptr, {}, 0);
        const View v = viewOf(dlg);
        QVERIFY(runToEnd(dlg));
        QCOMPARE(v.stage->text(), QString("Done successfully"));
        QCOMPARE(v.bar->value(), 100);
    }

    void noLoaderOnPath()
    {
        // PATH holds only the temporary directory, and the fake loader lives in its fake
        // subdirectory, so no tarvo can be found.
        qputenv("PATH", QFile::encodeName(m_dir.path()));
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, loaderArgs(), 0);
        const View v = viewOf(dlg);
        QVERIFY(runToEnd(dlg));
        QVERIFY(answerer.waitForCount(1));
        QCOMPARE(answerer.last().title, QString("Error"));
        QCOMPARE(answerer.last().text, QString(cannotExecute));
        QCOMPARE(v.stage->text(), QString(cannotExecute));
        // The bar never moved, not even to the 5 of a started run.
        QCOMPARE(v.bar->value(), 0);
    }

    void closingAHungLoaderAsksFirst()
    {
        qputenv("M730SIM_TARVO_SCENARIO", "hang,at=50");
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, loaderArgs(), 0);
        const View v = viewOf(dlg);
        dlg.show();
        // Waits until the writing shows 47, where the loader hangs.
        QTRY_COMPARE_WITH_TIMEOUT(v.bar->value(), 47, 60000);

        // Escape while the loader runs asks first; with no button queued the answer is &No, so the
        // dialog stays and the loader keeps running.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().title, QString("Firmware update"));
        QCOMPARE(answerer.last().text,
                 QString("The firmware update is still running. Stopping it now may leave the device unusable until "
                         "it is updated again. Stop it?"));
        QCOMPARE(answerer.last().answer, QString("&No"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(v.loader->state(), QProcess::Running);

        // The window's close button asks the same; Yes stops the loader.
        answerer.queueButton(QMessageBox::Yes);
        // close() returns true once Yes is given, and the dialog ends Rejected and not succeeded.
        QVERIFY(dlg.close());
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.last().answer, QString("&Yes"));
        QCOMPARE(v.loader->state(), QProcess::NotRunning);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.succeeded());
        // Stopped on request: no failure box of its own.
        QTest::qWait(100);
        QCOMPARE(answerer.count(), 2);
    }

    // The loader ends while "Stop it?" is still open: Yes then stops
    // nothing, and the dialog stays to show the loader's own result.
    void loaderEndingDuringTheStopQuestionKeepsItsResult_data()
    {
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<bool>("endSeen");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("bar");
        QTest::newRow("success") << QByteArray("exit 0\n") << true << "Done successfully" << 100;
        // After exit 3 the bar keeps the 47 it had reached.
        QTest::newRow("failure") << QByteArray("exit 3\n") << true << "Failed (exit code 3)" << 47;
        // Answered as the loader exits, before the dialog has heard of it.
        QTest::newRow("success, its end not yet seen") << QByteArray("exit 0\n") << false << "Done successfully" << 100;
    }

    void loaderEndingDuringTheStopQuestionKeepsItsResult()
    {
        QFETCH(QByteArray, ending);
        QFETCH(bool, endSeen);
        QFETCH(QString, stage);
        QFETCH(int, bar);
        // Halfway through the writing, the loader waits for the flag file
        // (60 s at most) before it ends.
        const QString flag = m_dir.filePath("loader-may-end");
        QFile::remove(flag);
        fakeLoader("echo 'write_firmware:start'\necho 'write_firmware:progress:cpl_size=1:full_size=2'\n"
                   "i=0\nwhile [ ! -e '" + QFile::encodeName(flag) + "' ] && [ $i -lt 1200 ]; do sleep 0.05; "
                   "i=$((i+1)); done\n" + ending);
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, {}, 1000);
        const View v = viewOf(dlg);
        dlg.show();
        QTRY_COMPARE_WITH_TIMEOUT(v.bar->value(), 47, 60000);

        // The question is up: the loader ends, and only then is Yes given.
        answerer.queueButton(QMessageBox::Yes);
        // The callback creates the flag file, which lets the script end. For the rows that set
        // endSeen it returns true only once the dialog's QProcess reports NotRunning; for the
        // other row, waitid returns as soon as the process has exited.
        answerer.setAnswerWhen([&](QWidget *) {
            QFile(flag).open(QIODevice::WriteOnly);
            if (!endSeen) {
                // Blocks until the loader has exited, leaving it to be reaped.
                siginfo_t info;
                waitid(P_PID, id_t(v.loader->processId()), &info, WEXITED | WNOWAIT);
                return true;
            }
            return v.loader->state() == QProcess::NotRunning;
        });
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(answerer.count(), 1);
        QVERIFY(answerer.last().text.endsWith("Stop it?"));
        QCOMPARE(answerer.last().answer, QString("&Yes"));
        // Yes stopped nothing, so the dialog stays to show how the loader ended.
        QVERIFY(dlg.isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(v.buttons->isEnabled(), 60000);
        QCOMPARE(v.stage->text(), stage);
        QCOMPARE(v.bar->value(), bar);
        QCOMPARE(dlg.succeeded(), bar == 100);
        // OK closes the dialog as Accepted, with no further box.
        v.buttons->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.count(), 1);
    }

    // The text keeps the newest output within its bound, and what it drops
    // does not live on in an undo history.
    void floodingOutputStaysBounded_data()
    {
        QTest::addColumn<QByteArray>("flood");
        QTest::addColumn<bool>("lineCut");
        QTest::newRow("numbers, then a line over 64 KiB")
            << QByteArray("seq 1 300000\nhead -c 300000 /dev/zero | tr '\\000' x\necho\n") << true;
        QTest::newRow("a hundred times the bound in whole lines")
            << QByteArray("line=$(head -c 999 /dev/zero | tr '\\000' x)\nyes \"$line\" | head -n 104858\n") << false;
    }

    void floodingOutputStaysBounded()
    {
        QFETCH(QByteArray, flood);
        QFETCH(bool, lineCut);
        // Each flood ends with an error record and exit 1, so the last line and the failure can be
        // checked after it.
        fakeLoader(flood + "echo 'write_firmware:error:err_type=device:err_code=-1005'\nexit 1\n");
        KvTest::ModalAnswerer answerer;
        TarvoDialog dlg(nullptr, {}, 0);
        const View v = viewOf(dlg);
        QVERIFY(runToEnd(dlg));
        QVERIFY(answerer.waitForCount(1));
        const QString out = v.out->toPlainText();
        QTextDocument *doc = v.out->document();
        // At most 1 MiB of characters, yet more than 1 MiB less 70 KiB, so old text is dropped
        // close to the bound.
        QVERIFY(doc->characterCount() <= (1 << 20));
        QVERIFY(doc->characterCount() > (1 << 20) - 70 * 1024);
        QCOMPARE(doc->availableUndoSteps(), 0);
        // The oldest numbers are gone.
        QVERIFY(!out.startsWith("1\n2\n"));
        QCOMPARE(out.contains("[line cut after 64 KiB]"), lineCut);
        QVERIFY(out.endsWith("\nwrite_firmware:error:err_type=device:err_code=-1005"));
        QCOMPARE(v.stage->text(), QString("Failed (exit code 1)"));
    }
};

QTEST_MAIN(TestTarvoDialog)
#include "tst_TarvoDialog.moc"

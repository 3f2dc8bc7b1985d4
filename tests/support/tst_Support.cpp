/*
 * Checks the test helpers themselves: a SettingsSandbox isolates and discards QSettings data, a
 * ModalAnswerer answers blocking message boxes and file dialogs, and a LogSpy records messages
 * logged from other threads.
 */
#include <QtTest>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QThread>

#include "LogSpy.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "log/Log.h"

using namespace KvTest;

class TestSupport : public QObject {
    Q_OBJECT
private slots:
    void sandboxIsolatesTheStore()
    {
        // A default-constructed QSettings needs these names to find its file; the test then checks
        // that the file lies inside the sandbox.
        QCoreApplication::setOrganizationName("KvMeas");
        QCoreApplication::setApplicationName("m730studio");
        QString firstPath;
        {
            SettingsSandbox sandbox;
            QVERIFY(sandbox.isValid());
            QSettings set;
            QVERIFY(set.fileName().startsWith(sandbox.path()));
            set.setValue("key", 1);
            // Writes the file now, so the existence check sees it.
            set.sync();
            QVERIFY(QFile::exists(set.fileName()));
            firstPath = sandbox.path();
        }
        // The sandbox's temporary directory is removed with it, along with the stored key.
        QVERIFY(!QDir(firstPath).exists());
        SettingsSandbox sandbox;
        QSettings set;
        // A second sandbox gets a new directory, so the key written earlier is not visible.
        QVERIFY(!set.contains("key"));
    }

    void answersMessageBoxes()
    {
        ModalAnswerer answerer;
        // The queued No takes precedence over the box's default Yes.
        answerer.queueButton(QMessageBox::No);
        const auto reply = QMessageBox::question(nullptr, "Title", "Really?", QMessageBox::Yes | QMessageBox::No,
                                                 QMessageBox::Yes);
        QCOMPARE(reply, QMessageBox::No);
        // Nothing is queued, so the answerer falls back to the box's own buttons, which here is
        // the only one, Ok.
        QMessageBox::critical(nullptr, "Oops", "Went wrong", QMessageBox::Ok);
        // Both boxes were answered inside their own exec(), so the count is final once each call
        // returns.
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.seen()[0].title, QString("Title"));
        QCOMPARE(answerer.seen()[0].text, QString("Really?"));
        QCOMPARE(answerer.seen()[0].icon, QMessageBox::Question);
        QCOMPARE(answerer.last().title, QString("Oops"));
        QCOMPARE(answerer.last().text, QString("Went wrong"));
        QCOMPARE(answerer.last().icon, QMessageBox::Critical);
    }

    void answersFileDialogs()
    {
        SettingsSandbox sandbox;
        ModalAnswerer answerer;
        const QString wanted = sandbox.filePath("out.kvmeascfg");
        answerer.queueFile(wanted);
        // The answerer's constructor already turned off native dialogs, so this is a QFileDialog
        // widget that the queued name can fill in.
        QCOMPARE(QFileDialog::getSaveFileName(nullptr, "Save it", sandbox.path(), "Cfg (*.kvmeascfg)"), wanted);

        QFileDialog dlg(nullptr, "Open it", sandbox.path(), "*.bin");
        // The queue is empty, so the answerer cancels this dialog.
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));

        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.seen()[0].kind, ModalSeen::FileDialog);
        QCOMPARE(answerer.seen()[0].title, QString("Save it"));
        QVERIFY(answerer.seen()[0].saveDialog);
        QCOMPARE(answerer.seen()[0].nameFilters, QStringList("Cfg (*.kvmeascfg)"));
        // The answerer records the directory as an absolute path, so the expected value is
        // converted the same way.
        QCOMPARE(answerer.seen()[0].directory, QDir(sandbox.path()).absolutePath());
        QCOMPARE(answerer.last().title, QString("Open it"));
        QCOMPARE(answerer.last().answer, QString());
    }

    void logSpyHearsEveryThread()
    {
        LogSpy spy;
        QThread *thread = QThread::create([] { KvMeas::Log::instance()->warning("from a thread"); });
        thread->start();
        // Waits for the thread to finish, up to 20 seconds, so its warning has already been
        // logged.
        QVERIFY(thread->wait(20000));
        delete thread;
        KvMeas::Log::instance()->info("from the test");
        // The warning was stored during the emit in the worker thread, so no event processing is
        // needed before this check.
        QVERIFY(spy.contains(KvMeas::LogLevel::Warning, "from a thread"));
        QVERIFY(spy.contains(KvMeas::LogLevel::Info, "from the test"));
        // contains() requires the level to match as well as the text.
        QVERIFY(!spy.contains(KvMeas::LogLevel::Info, "from a thread"));
    }
};

QTEST_MAIN(TestSupport)
#include "tst_Support.moc"

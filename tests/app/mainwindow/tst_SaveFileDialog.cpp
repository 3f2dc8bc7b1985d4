/*
 * Checks that SaveFileDialog::getSaveFileName completes a name typed without a suffix with the
 * first suffix of its filter, with the dialog answered by a ModalAnswerer. It also checks that
 * withSuffix, the completion applied after the dialog, leaves alone names that already have a
 * suffix and paths that exist. A cancelled dialog gives an empty string.
 */
#include <QtTest>
#include <QTemporaryDir>

#include "ModalAnswerer.h"
#include "SaveFileDialog.h"

using KvMeasStudio::SaveFileDialog;

// The save dialogs of the main window (configuration, screenshot, data block)
// complete a name typed without a suffix with the first one of their filter.
class TestSaveFileDialog : public QObject {
    Q_OBJECT
private slots:
    void completesTheName_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        const QString config = "Application configuration (*.kvmeascfg)";
        QTest::newRow("configuration") << config << "setup1" << "setup1.kvmeascfg";
        QTest::newRow("data block") << "*.bin" << "block" << "block.bin";
        QTest::newRow("screenshot") << "*.jpg" << "shot" << "shot.jpg";
        // With several patterns the first one wins: "shot" becomes "shot.png", not "shot.jpg".
        QTest::newRow("first of several") << "Images (*.png *.jpg)" << "shot" << "shot.png";
        QTest::newRow("a suffix of its own") << "*.jpg" << "shot.png" << "shot.png";
        QTest::newRow("folder with a dot") << config << "lab.bench/setup1" << "lab.bench/setup1.kvmeascfg";
        // "(*)" has no suffix to add, so the name stays as typed.
        QTest::newRow("no suffix in the filter") << "All files (*)" << "notes" << "notes";
    }

    void completesTheName()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        // The dotted folder is created, so a dot in the folder name can be told apart from a
        // suffix.
        QVERIFY(QDir(dir.path()).mkpath("lab.bench"));
        KvTest::ModalAnswerer answerer;
        answerer.queueFile(dir.filePath(typed));
        // The result is the full path, with the suffix added where one was missing.
        QCOMPARE(SaveFileDialog::getSaveFileName(nullptr, "Save", dir.path(), filter), dir.filePath(chosen));
        QCOMPARE(answerer.count(), 1);
        QVERIFY(answerer.last().saveDialog);
        // The filter reaches the dialog unchanged, as its only name filter.
        QCOMPARE(answerer.last().nameFilters, QStringList(filter));
    }

    // What the dialog's own completion misses (a dot in a folder's name) is
    // completed after it, except for a file or folder that exists.
    void completesAfterTheDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("completed");
        QTest::newRow("no suffix") << "lab.bench/setup1" << "lab.bench/setup1.kvmeascfg";
        QTest::newRow("a suffix") << "lab.bench/setup1.v2" << "lab.bench/setup1.v2";
        // "raw" has no suffix, but it exists as a file and is left as it is.
        QTest::newRow("an existing file") << "lab.bench/raw" << "lab.bench/raw";
        // An existing folder is not given a suffix either.
        QTest::newRow("an existing folder") << "lab.bench" << "lab.bench";
    }

    void completesAfterTheDialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, completed);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("lab.bench"));
        // Created before the call, so the "an existing file" row finds it.
        QFile existing(dir.filePath("lab.bench/raw"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QCOMPARE(SaveFileDialog::withSuffix(dir.filePath(name), "kvmeascfg"), dir.filePath(completed));
    }

    void cancelledGivesNothing()
    {
        KvTest::ModalAnswerer answerer;
        // Nothing is queued, so the dialog is cancelled and the result is empty, yet the dialog
        // was still shown once.
        QCOMPARE(SaveFileDialog::getSaveFileName(nullptr, "Save", QDir::tempPath(), "*.bin"), QString());
        QCOMPARE(answerer.count(), 1);
    }
};

QTEST_MAIN(TestSaveFileDialog)
#include "tst_SaveFileDialog.moc"

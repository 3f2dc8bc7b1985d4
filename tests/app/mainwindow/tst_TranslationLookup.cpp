#include <QtTest>
#include <QMenu>
#include <QTemporaryDir>

#include "AppIdentity.h"
#include "AppSettings.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "log/Log.h"

using namespace KvMeasStudio;

// Built twice: once beside the application's translations (as the program
// is installed), once in a folder without them. Either way the working
// directory's "translations" folder is looked at first.
class TestTranslationLookup : public QObject {
    Q_OBJECT
private:
    QString m_startDir;

private slots:
    void initTestCase()
    {
        AppIdentity::apply();
        m_startDir = QDir::currentPath();
    }

    void cleanup()
    {
        QDir::setCurrent(m_startDir);
        KvMeas::Log::instance()->retranslate();
    }

    void russianMenus_data()
    {
        QTest::addColumn<QString>("workDir"); // empty: a folder of its own
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("found"); // the Russian files, from there
        const bool beside = KV_BESIDE_TRANSLATIONS;
        QTest::newRow("Russian, from the program's folder") << KV_PROGRAM_DIR << "ru" << true;
        QTest::newRow("Russian, from another folder") << QString() << "ru" << beside;
        // English needs no file, so nothing is missing.
        QTest::newRow("English, from another folder") << QString() << "en" << beside;
    }

    void russianMenus()
    {
        QFETCH(QString, workDir);
        QFETCH(QString, language);
        QFETCH(bool, found);
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        KvTest::LogSpy log;
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(workDir.isEmpty() ? elsewhere.path() : workDir));
        KvMeas::AppSettings().setValue("lang", language);

        MainWindow win;
        QMenu *file = win.findChild<QMenu *>("menuFile");
        QAction *russian = win.findChild<QAction *>("actionLangRussian");
        const bool russianShown = file->title() == QString::fromUtf8("&Файл");
        QCOMPARE(russianShown, language == "ru" && found);
        const auto warnings = log.matching(KvMeas::LogLevel::Warning, "Translation files");
        const bool missing = language == "ru" && !found;
        QCOMPARE(warnings.size(), missing ? 1 : 0);
        if (missing) {
            // Names what is missing and both places looked at.
            const QString text = warnings.first()->text();
            for (const QString &part : {QString("kvmeasstudio, kvmeas, qttarvodialog, qtdevifaceconfigdialog"),
                                        QString("\"ru\""), QDir::current().absoluteFilePath("translations"),
                                        QCoreApplication::applicationDirPath() + "/translations"})
                QVERIFY2(text.contains(part), qPrintable(text));
        }

        // Switching from the menu looks in the same places.
        // (The window retranslates on an event posted by the switch.)
        win.findChild<QAction *>("actionLangEnglish")->trigger();
        QTRY_COMPARE(file->title(), QString("&File"));
        russian->trigger();
        if (found)
            QTRY_COMPARE(file->title(), QString::fromUtf8("&Файл"));
        QCoreApplication::processEvents();
        QCOMPARE(file->title() == QString::fromUtf8("&Файл"), found);
        QCOMPARE(log.matching(KvMeas::LogLevel::Warning, "Translation files").size(),
                 warnings.size() + (found ? 0 : 1));
        win.close();
    }
};

QTEST_MAIN(TestTranslationLookup)
#include "tst_TranslationLookup.moc"

/*
 * With Qt's Russian translation installed, a window started in Russian gives a standard Cancel
 * button Russian text, and switching to English from the menu turns it back into "Cancel". The
 * sandbox and the answerer live only for the test, and the log is retranslated after the window
 * has gone.
 */
#include <QtTest>
#include <QAction>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "AppIdentity.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "log/Log.h"

using namespace KvMeasStudio;

// Qt's own texts (standard buttons, file dialogs) follow the application's
// language where the system has Qt's translation.
class TestQtOwnTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppIdentity::apply(); }

    void standardButtonsInEachLanguage()
    {
        // Skips where Qt's Russian translation file is absent.
        if (!QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
            QSKIP("Qt's Russian translation is not installed (scripts/setup-debian.sh installs it)");
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        // The language is written before the window is built.
        QSettings().setValue("lang", "ru");
        {
            MainWindow win;
            // Each call builds a new box, so its button text reflects the translators installed at
            // that moment.
            auto cancelText = [&win] {
                QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Ok | QMessageBox::Cancel, &win);
                return box.button(QMessageBox::Cancel)->text();
            };
            QCOMPARE(cancelText(), QString::fromUtf8("Отмена"));
            win.findChild<QAction *>("actionLangEnglish")->trigger();
            QCOMPARE(cancelText(), QString("Cancel"));
            win.close();
        }
        // Runs after the window's scope has ended, with the window already destroyed.
        KvMeas::Log::instance()->retranslate();
    }
};

QTEST_MAIN(TestQtOwnTranslation)
#include "tst_QtOwnTranslation.moc"

#include <QtTest>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include "AppIdentity.h"
#include "AppSettings.h"
#include "FileText.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "log/Log.h"

using namespace KvMeasStudio;
using KvTest::readFile;
using KvTest::writeFile;

namespace {

// A string list that claims 2^31 - 1 elements: decoding it throws bad_alloc.
const QByteArray bomb("@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)");

// A line of source that makes a QSettings object able to reach the
// fallback files: one of the organisation and application names, not of a
// file of its own (INI format with a file name).
bool opensStoreWithFallbacks(QString line)
{
    line = line.section(QStringLiteral("//"), 0, 0);
    static const QRegularExpression construction(
        QStringLiteral("\\bQSettings\\s+[A-Za-z_]\\w*\\s*[;({]|\\bnew\\s+QSettings\\b|\\bQSettings\\s*[({]"
                       "|make_(unique|shared)\\s*<\\s*QSettings\\s*>"));
    return construction.match(line).hasMatch() && !line.contains(QLatin1String("IniFormat"));
}

} // namespace

// Qt reads the organisation-wide and system-wide settings files as fallbacks
// of the application's own store; nothing of the application writes or
// checks them, so no settings object of the application may read them.
class TestStoreFallbacks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppIdentity::apply(); }

    void startSurvivesABombInAFallbackFile_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("orgWide");
        QTest::newRow("organisation-wide") << int(QSettings::UserScope) << true;
        QTest::newRow("system-wide") << int(QSettings::SystemScope) << false;
        QTest::newRow("system- and organisation-wide") << int(QSettings::SystemScope) << true;
    }

    void startSurvivesABombInAFallbackFile()
    {
        QFETCH(int, scope);
        QFETCH(bool, orgWide);
        KvTest::SettingsSandbox sandbox;
        const QString file = QSettings(QSettings::Scope(scope), AppIdentity::organizationName(),
                                       orgWide ? QString() : AppIdentity::applicationName())
                                 .fileName();
        KvTest::ModalAnswerer answerer;
        KvTest::LogSpy log;
        // Under the keys that the window, the log panel, the registry and the
        // device tree read at start-up.
        const QByteArray text = "[General]\nlang=" + bomb + "\nConfigFile=" + bomb + "\n[MainWindow]\nstate=" + bomb
                                + "\nsize=" + bomb + "\n[LogModel]\nloglvl=" + bomb
                                + "\n[KvMeasEnviroment]\nProcessPlugins\\SpectrumPlugin\\Enabled=" + bomb
                                + "\n[Devices]\nN730\\selected=" + bomb + "\n";
        QVERIFY(file.startsWith(sandbox.path()));
        writeFile(file, text);
        {
            MainWindow win;
            win.show();
            QVERIFY(QTest::qWaitForWindowExposed(&win));
            QVERIFY(log.contains(KvMeas::LogLevel::Info, "Application started"));
            QCOMPARE(answerer.count(), 0);
            win.close();
        }
        // The own store took the window's state; the fallback stays as it was.
        QVERIFY(!KvMeas::AppSettings().value("MainWindow/state").toByteArray().isEmpty());
        QCOMPARE(readFile(file), text);
        KvMeas::Log::instance()->retranslate();
    }

    void sourceLinesThatReachTheFallbacks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("default") << "    QSettings set;" << true;
        QTest::newRow("by names") << "QSettings set(QCoreApplication::organizationName(), app);" << true;
        QTest::newRow("temporary") << "const int n = QSettings().value(\"k\").toInt();" << true;
        QTest::newRow("on the heap") << "auto *s = new QSettings(this);" << true;
        QTest::newRow("braces") << "QSettings s{org, app};" << true;
        QTest::newRow("made unique") << "auto s = std::make_unique<QSettings>();" << true;
        QTest::newRow("a file") << "QSettings settings(file, QSettings::IniFormat);" << false;
        QTest::newRow("a file on the heap") << "new QSettings(file, QSettings::IniFormat)" << false;
        QTest::newRow("the store") << "KvMeas::AppSettings set;" << false;
        QTest::newRow("a reference") << "void load(QSettings &settings);" << false;
        QTest::newRow("a pointer") << "QScopedPointer<QSettings> settings(open(file));" << false;
        QTest::newRow("a status") << "case QSettings::NoError:" << false;
        QTest::newRow("a comment") << "int x; // QSettings set; would read the fallbacks" << false;
    }

    void sourceLinesThatReachTheFallbacks()
    {
        QFETCH(QString, line);
        QFETCH(bool, reaches);
        QCOMPARE(opensStoreWithFallbacks(line), reaches);
    }

    // Fails when a part of the application opens the store past AppSettings.
    void everySettingsObjectOfTheApplicationSkipsTheFallbacks()
    {
        const QDir root(QStringLiteral(KV_SOURCE_DIR));
        QStringList offenders;
        int files = 0;
        for (const char *top : {"src", "lib"}) {
            QDirIterator it(root.filePath(QLatin1String(top)), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString rel = root.relativeFilePath(path);
                if (rel.startsWith(QLatin1String("lib/kvmeas/AppSettings.")))
                    continue;
                ++files;
                const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
                for (int i = 0; i < lines.size(); ++i) {
                    // Only asks where the store's folder is; reads no value.
                    if (rel == QLatin1String("src/SettingsStoreGuard.cpp")
                        && lines.at(i).trimmed() == QLatin1String("const QSettings orgWide(org, QString());"))
                        continue;
                    if (opensStoreWithFallbacks(lines.at(i)))
                        offenders << QStringLiteral("%1:%2: %3").arg(rel).arg(i + 1).arg(lines.at(i).trimmed());
                }
            }
        }
        QVERIFY2(files > 0, KV_SOURCE_DIR);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestStoreFallbacks)
#include "tst_StoreFallbacks.moc"

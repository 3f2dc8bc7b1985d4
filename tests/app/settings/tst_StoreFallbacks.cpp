/*
 * Checks that the organisation-wide and system-wide settings files stay out of the application's
 * reach, in two ways. At run time, it plants the bomb value under start-up keys in a sandboxed
 * fallback file, then starts and closes the main window. In the sources, it scans every .cpp and
 * .h under src and lib for QSettings constructions that could read those files.
 * linesReachingTheFallbacks finds each construction with a regular expression and hands the
 * position after it to argumentsAt, which splits the argument list. The data-driven rows of
 * sourceLinesThatReachTheFallbacks pin down what the scanner counts before the tree scan relies on
 * it.
 */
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

// The arguments of a call whose bracket opens at pos, as written; an
// argument list the text cuts short ends there.
QStringList argumentsAt(const QString &code, int pos)
{
    // Only a round bracket or a brace opens a list; anything else gives no arguments, e.g. the ';'
    // that follows "QSettings set".
    QStringList args;
    if (pos >= code.size() || (code.at(pos) != QLatin1Char('(') && code.at(pos) != QLatin1Char('{')))
        return args;
    QString arg;
    int depth = 0;
    QChar quote;
    // depth counts the brackets opened inside the list, so the first closer met at depth 0 is the
    // call's own.
    for (int i = pos + 1; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Inside a literal every character is copied, and a backslash takes the next one with it,
        // so an escaped quote does not end the literal and commas in it split nothing.
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                arg += code.mid(i++, 2);
            else
                arg += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (depth-- == 0)
                break;
        } else if (c == QLatin1Char(',') && depth == 0) {
            args << arg.trimmed();
            arg.clear();
            continue;
        }
        arg += c;
    }
    // The last argument is kept when it is non-empty or a comma came before it: f() gives none,
    // f(a,) gives "a" and "".
    if (!arg.trimmed().isEmpty() || !args.isEmpty())
        args << arg.trimmed();
    return args;
}

// Lines (from 1) of source text that make a QSettings object able to reach
// the fallback files: one of the organisation and application names,
// whatever format and scope come before them. Only a file of its own (a
// file name, then its format) reads nothing else.
QList<int> linesReachingTheFallbacks(const QString &text)
{
    // Text after // on each line is dropped so a construction in a comment is not reported;
    // rejoining on the same newlines keeps the line numbers.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.section(QStringLiteral("//"), 0, 0);
    const QString code = lines.join(QLatin1Char('\n'));
    // Four forms are matched: a named object followed by ';', '(' or '{'; new QSettings; a
    // temporary QSettings( or QSettings{; and make_unique or make_shared of QSettings. References,
    // pointers to QSettings and QSettings:: names match none of them.
    static const QRegularExpression construction(
        QStringLiteral("\\bQSettings\\s+[A-Za-z_]\\w*\\s*(?=[;({])|\\bnew\\s+QSettings\\b\\s*"
                       "|\\bQSettings\\s*(?=[({])|make_(unique|shared)\\s*<\\s*QSettings\\s*>\\s*"));
    static const QRegularExpression format(QStringLiteral("^(QSettings::)?\\w*Format$"));
    QList<int> found;
    QRegularExpressionMatchIterator it = construction.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The lookaheads and the trailing \s* leave capturedEnd at the bracket, or at the ';' of a
        // default construction, which yields no arguments.
        const QStringList args = argumentsAt(code, m.capturedEnd());
        // A format as the second argument marks the file-name constructor, e.g. (file,
        // QSettings::IniFormat). In (QSettings::IniFormat, QSettings::UserScope, org, app) the
        // second argument is a scope, so that line is still reported.
        if (args.size() >= 2 && format.match(args.at(1)).hasMatch())
            continue;
        // The line number is the count of newlines before the match, plus one.
        found << code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
    }
    return found;
}

} // namespace

// Qt reads the organisation-wide and system-wide settings files as fallbacks
// of the application's own store; nothing of the application writes or
// checks them, so no settings object of the application may read them.
class TestStoreFallbacks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppIdentity::apply(); }

    // Three fallback files are tried: the user-scope organisation file, the system-scope
    // application file and the system-scope organisation file.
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
        // Qt names the organisation-wide file when the application name is empty; only its path is
        // taken, and the object goes at once.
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
        // The path must lie in the sandbox, so the bomb is never written to a real settings
        // location.
        QVERIFY(file.startsWith(sandbox.path()));
        writeFile(file, text);
        {
            MainWindow win;
            win.show();
            QVERIFY(QTest::qWaitForWindowExposed(&win));
            // Start-up must finish, with no modal dialog reaching the answerer, even though every
            // planted key holds the bomb.
            QVERIFY(log.contains(KvMeas::LogLevel::Info, "Application started"));
            QCOMPARE(answerer.count(), 0);
            win.close();
        }
        // The own store took the window's state; the fallback stays as it was.
        QVERIFY(!KvMeas::AppSettings().value("MainWindow/state").toByteArray().isEmpty());
        // Byte for byte, so the application neither rewrote nor removed the fallback.
        QCOMPARE(readFile(file), text);
        KvMeas::Log::instance()->retranslate();
    }

    void sourceLinesThatReachTheFallbacks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reaches");
        // Rows marked true must be reported, including every format-first form; rows marked false
        // cover file constructors, the application's store, references, pointers, enum values and
        // comments.
        QTest::newRow("default") << "    QSettings set;" << true;
        QTest::newRow("by names") << "QSettings set(QCoreApplication::organizationName(), app);" << true;
        QTest::newRow("temporary") << "const int n = QSettings().value(\"k\").toInt();" << true;
        QTest::newRow("on the heap") << "auto *s = new QSettings(this);" << true;
        QTest::newRow("braces") << "QSettings s{org, app};" << true;
        QTest::newRow("made unique") << "auto s = std::make_unique<QSettings>();" << true;
        QTest::newRow("a scope") << "QSettings s(QSettings::UserScope, org);" << true;
        QTest::newRow("format first") << "QSettings s(QSettings::IniFormat, QSettings::UserScope, org, app);" << true;
        QTest::newRow("format first on the heap")
            << "auto *s = new QSettings(QSettings::IniFormat, QSettings::UserScope, org, app);" << true;
        QTest::newRow("format first, a temporary")
            << "QSettings(QSettings::IniFormat, QSettings::UserScope, org, app).value(\"k\");" << true;
        QTest::newRow("format first over lines")
            << "QSettings s(QSettings::IniFormat,\n            QSettings::UserScope, org, app);" << true;
        QTest::newRow("a file") << "QSettings settings(file, QSettings::IniFormat);" << false;
        QTest::newRow("a file over lines")
            << "QSettings s(dir.filePath(name(\"a, b\")),\n            QSettings::IniFormat, this);" << false;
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
        // Only whether any line is reported matters here, not which one.
        QCOMPARE(!linesReachingTheFallbacks(line).isEmpty(), reaches);
    }

    // Fails when a part of the application opens the store past AppSettings.
    void everySettingsObjectOfTheApplicationSkipsTheFallbacks()
    {
        const QDir root(QStringLiteral(KV_SOURCE_DIR));
        QStringList offenders;
        int files = 0;
        // Both trees are walked recursively; AppSettings's own files are skipped, since the store
        // is where QSettings may be built.
        for (const char *top : {"src", "lib"}) {
            QDirIterator it(root.filePath(QLatin1String(top)), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString rel = root.relativeFilePath(path);
                if (rel.startsWith(QLatin1String("lib/kvmeas/AppSettings.")))
                    continue;
                ++files;
                const QString text = QString::fromUtf8(readFile(path));
                const QStringList lines = text.split(QLatin1Char('\n'));
                for (int n : linesReachingTheFallbacks(text)) {
                    // n counts from 1, and the text is split on the same newlines the scanner
                    // used, so the index points at the reported line.
                    const QString line = lines.at(n - 1).trimmed();
                    // Only asks where the store's folder is; reads no value.
                    if (rel == QLatin1String("src/SettingsStoreGuard.cpp")
                        && line == QLatin1String("const QSettings orgWide(org, QString());"))
                        continue;
                    // Each offender is reported as path:line: code, so the failure message locates
                    // every one.
                    offenders << QStringLiteral("%1:%2: %3").arg(rel).arg(n).arg(line);
                }
            }
        }
        // With a wrong KV_SOURCE_DIR no file would be read and the scan would pass vacuously.
        QVERIFY2(files > 0, KV_SOURCE_DIR);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestStoreFallbacks)
#include "tst_StoreFallbacks.moc"

/*
 * Drives the main window's configuration commands (load, save, new), the screenshot, the
 * data-block save and the settings dialog offscreen, with no user present. Every file dialog and
 * message box is answered from a ModalAnswerer queue, which also records what was shown. Each test
 * gets a fresh settings sandbox, answerer and window from init. A ClearCounter plugin is added to
 * the Environment, so a test can tell whether a load freed the previous run's data. Results are
 * read back from the plugins, the toolbar's file field and QSettings, which the tests read after
 * closing the window.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QToolBar>

#include "AppIdentity.h"
#include "ChannelSignalParamPanel.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "ProcessPlugin.h"
#include "SettingsDialog.h"
#include "SettingsSandbox.h"
#include "log/Log.h"
#include "plot/KvMeasStudioPlot.h"
#include "plot/SpectrumGraphPlugin.h"
#include "proc/AdcBlockReceivePlugin.h"

using namespace KvMeasStudio;
using KvTest::ModalSeen;

namespace {

// Notes every procClear, which frees the last run's data.
class ClearCounter : public ProcessPlugin {
public:
    explicit ClearCounter(QObject *parent) : ProcessPlugin("ClearCounter", false, parent) {}
    // Each call adds one; after one good load the tests expect 1, so a later refused load must
    // leave it at 1.
    void procClear() override { ++clears; }
    int clears = 0;
};

// Looks the plugin up by its registered name; qobject_cast gives null if that plugin is not an
// AdcBlockReceivePlugin, and callers dereference the result unchecked.
AdcBlockReceivePlugin *blockPlugin()
{
    return qobject_cast<AdcBlockReceivePlugin *>(Environment::instance()->plugin("AdcBlockReceivePlugin"));
}

QByteArray randomBytes(int size)
{
    // A fixed seed makes the "random bytes" row write the same 5000 bytes on every run, so a
    // failure can be reproduced.
    QRandomGenerator gen(5000);
    // The buffer is not zero-filled because the loop below overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// Only procEnabled is read through this pointer, so the base class is enough.
ProcessPlugin *spectrumPlugin()
{
    return Environment::instance()->plugin("SpectrumPlugin");
}

} // namespace

// The main window's file commands (configuration files, screenshot) and the
// application settings dialog, offscreen on an empty bench.
class TestMainWindowFiles : public QObject {
    Q_OBJECT
private:
    // Isolates QSettings for the test and provides the folder that filePath and path point into.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    // Answers modal dialogs in queue order; count, seen and last report what was shown since the
    // last clear.
    KvTest::ModalAnswerer *m_answerer = nullptr;
    MainWindow *m_win = nullptr;
    // Parented to the window, so deleting m_win in cleanup also deletes it.
    ClearCounter *m_clears = nullptr;

    QAction *action(const char *name) const { return KvTest::namedChild<QAction>(m_win, name); }
    // Takes the first line edit in the toolbar named "toolBar"; the tests treat its text as the
    // current configuration file, which is empty in a fresh window or after New.
    QString configFileField() const { return m_win->findChild<QToolBar *>("toolBar")->findChild<QLineEdit *>()->text(); }

    // A configuration file with a block time of its own.
    QString writeConfig(const QString &name, double blockTime)
    {
        const QString file = m_sandbox->filePath(name);
        QSettings cfg(file, QSettings::IniFormat);
        // The value 40 differs from the 25 ms block time that a fresh window shows in the settings
        // dialog, so reading 40 back proves the file was applied.
        cfg.setValue("KvMeasEnviroment/ProcessPlugins/AdcBlockReceivePlugin/blockTime", blockTime);
        cfg.setValue("KvMeasEnviroment/ProcessPlugins/AdcBlockReceivePlugin/intervalTime", 1000.0);
        return file;
    }

    void load(const QString &file)
    {
        // Drops earlier records, so one load that succeeds records exactly two dialogs: the file
        // dialog, then the message box.
        m_answerer->clear();
        // An empty name acts as a cancelled dialog: the second load in
        // loadFreesTheLastRunAndTakesTheFile records only the file dialog and does not clear.
        m_answerer->queueFile(file);
        // The trigger returns only after the queued answers have closed every modal dialog, so
        // results can be checked right away.
        action("actionConfigLoad")->trigger();
    }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // A missing path or a directory reads as an empty array, which compares equal to the
        // QByteArray() of the rows that write nothing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        AppIdentity::apply();
        // The C locale makes the spin boxes show a dot and no group separators, as in "25.000 ms"
        // and "1000000000.000 ms" in settingsDialog.
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        // Created before the window, so the window's settings go to the sandbox.
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_win = new MainWindow;
        m_win->resize(1000, 700);
        // The screenshot test compares the saved image with this 1000x700 window, so the window
        // must be shown and exposed first.
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        m_clears = new ClearCounter(m_win);
        // Registering the counter lets a configuration load reach its procClear together with the
        // real plugins.
        Environment::instance()->addPlugin(m_clears);
    }

    void cleanup()
    {
        // The window is closed before it is deleted; the tests read ConfigFile and LastConfigFile
        // only after a close.
        m_win->close();
        delete m_win;
        m_win = nullptr;
        KvMeas::Log::instance()->retranslate();
        // The answerer and the sandbox are deleted after the window, in the reverse order of init.
        delete m_answerer;
        delete m_sandbox;
    }

    void loadFreesTheLastRunAndTakesTheFile()
    {
        const QString file = writeConfig("bench.kvmeascfg", 40);
        load(file);
        // Two records: the open dialog and the success box that follows it.
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->seen().at(0).title, QString("Load application configuration"));
        QCOMPARE(m_answerer->seen().at(0).nameFilters, QStringList("Application configuration (*.kvmeascfg)"));
        QCOMPARE(m_answerer->last().icon, QMessageBox::Information);
        QCOMPARE(m_answerer->last().title, QString("Load application configuration"));
        QCOMPARE(m_answerer->last().text, QString("Configuration was loaded successfully"));
        // One clear: a load that is accepted frees the last run before taking the file.
        QCOMPARE(m_clears->clears, 1);
        QCOMPARE(blockPlugin()->blockTime(), 40.0);
        QCOMPARE(configFileField(), file);

        // The next dialog starts at that file.
        load(QString());
        // The dialog cancelled by the empty answer still opens in the folder of the file just
        // loaded, which is the sandbox folder.
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().directory, m_sandbox->path());
        QCOMPARE(m_clears->clears, 1);

        m_win->close();
        // After the close, both keys hold the loaded path.
        QCOMPARE(QSettings().value("ConfigFile").toString(), file);
        QCOMPARE(QSettings().value("LastConfigFile").toString(), file);
    }

    // An empty name stands for the sandbox folder itself; a null text writes no file, while an
    // empty but non-null text writes a file of zero bytes.
    void unusableFileChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone.kvmeascfg" << QByteArray() << "the file does not exist";
        QTest::newRow("a directory") << "" << QByteArray() << "it is not a regular file";
        QTest::newRow("serialized object") << "bomb.kvmeascfg"
                                           << QByteArray("[KvMeasEnviroment]\nx=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
                                           << "line 2 holds a serialized object, which this application never writes";
        // Qt reads each of these as settings without an error.
        const QString foreign = "the file holds no configuration of this application";
        QTest::newRow("random bytes") << "random.kvmeascfg" << randomBytes(5000) << foreign;
        // QByteArray("") is not null, so this row creates the file, unlike "missing".
        QTest::newRow("empty file") << "empty.kvmeascfg" << QByteArray("") << foreign;
        QTest::newRow("another program's file") << "other.ini"
                                                << QByteArray("[General]\nlang=ru\n[MainWindow]\nsize=@Size(10 10)\n")
                                                << foreign;
    }

    void unusableFileChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const QString good = writeConfig("good.kvmeascfg", 40);
        // A good file is loaded first, leaving state to keep: block time 40, this file in the
        // toolbar, and one clear.
        load(good);
        {
            QSettings set;
            // The braces end the QSettings object's life, so the key is written before the load
            // that must leave it alone.
            set.setValue("Devices/N730, 7, USB/selected", false);
        }
        // An empty name makes the path the sandbox folder, which gives the "a directory" row.
        const QString file = name.isEmpty() ? m_sandbox->path() : m_sandbox->filePath(name);
        // isNull separates "no file at all" from "an empty file".
        if (!text.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }

        load(file);
        // load() cleared the records, so the two are the file dialog and the critical box.
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Load application configuration"));
        QCOMPARE(m_answerer->last().text, "Open configuration file error\nFile: " + file + "\nReason: " + reason);
        // Plain text makes the path and the reason show as written rather than as rich text.
        QCOMPARE(m_answerer->last().textFormat, Qt::PlainText);
        // Refused before the last run's data were freed or anything was read.
        QCOMPARE(m_clears->clears, 1);
        QCOMPARE(blockPlugin()->blockTime(), 40.0);
        QCOMPARE(configFileField(), good);
        QCOMPARE(QSettings().value("Devices/N730, 7, USB/selected"), QVariant(false));
        m_win->close();
        // The refused file is not remembered: both keys still hold the good one when the window
        // closes.
        QCOMPARE(QSettings().value("ConfigFile").toString(), good);
        QCOMPARE(QSettings().value("LastConfigFile").toString(), good);
    }

    void saveFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a directory") << "" << QByteArray() << "it is not a regular file";
        // saveFailures creates "plain" as an empty file, so a path below it cannot be created and
        // the system reports "Not a directory".
        QTest::newRow("below a plain file") << "plain/x.kvmeascfg" << QByteArray()
                                            << "the file cannot be written: Not a directory";
        // Saving merges into the file, so QSettings would read it first.
        QTest::newRow("serialized object") << "bomb.kvmeascfg"
                                           << QByteArray("[KvMeasEnviroment]\nx=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
                                           << "line 2 holds a serialized object, which this application never writes";
    }

    void saveFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const QString file = name.isEmpty() ? m_sandbox->path() : m_sandbox->filePath(name);
        // isEmpty is enough here because no row of this test writes a zero-byte file.
        if (!text.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        // "plain" is created for every row, though only "below a plain file" needs it.
        QFile plain(m_sandbox->filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // No clear is needed: the answerer is fresh from init and nothing has opened a dialog yet.
        m_answerer->queueFile(file);
        action("actionConfigSave")->trigger();
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Save application configuration"));
        QCOMPARE(m_answerer->last().text, "Save configuration error\nFile: " + file + "\nReason: " + reason);
        // A fresh window has no file, and a failed save does not take the chosen one, so the field
        // stays empty.
        QCOMPARE(configFileField(), QString());
        // The failed save leaves the target as it was: the serialized-object file keeps its bytes,
        // and the other paths still read as empty.
        QCOMPARE(contents(file), text);
    }

    void newForgetsTheFileOnly()
    {
        const QString file = writeConfig("bench.kvmeascfg", 40);
        load(file);
        // New forgets only the file name: the plugin keeps block time 40, and the file on disk
        // keeps its contents.
        action("actionNewConfig")->trigger();
        QCOMPARE(configFileField(), QString());
        QCOMPARE(blockPlugin()->blockTime(), 40.0);
        QCOMPARE(contents(file).isEmpty(), false);
        m_win->close();
        // After New and a close, ConfigFile is empty while LastConfigFile still names the loaded
        // file.
        QCOMPARE(QSettings().value("ConfigFile").toString(), QString());
        QCOMPARE(QSettings().value("LastConfigFile").toString(), file);
    }

    void screenshot_data()
    {
        QTest::addColumn<QString>("name");
        // The path the image is expected at after the dialog has completed the name; "shot"
        // becomes "shot.jpg" from the "*.jpg" filter.
        QTest::addColumn<QString>("savedAs");
        // The format QImageReader should find in the saved file; empty means the save is expected
        // to fail.
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("reason"); // of a failure
        QTest::newRow("jpg") << "shot.jpg" << "shot.jpg" << QByteArray("jpeg") << QString();
        QTest::newRow("png") << "shot.png" << "shot.png" << QByteArray("png") << QString();
        QTest::newRow("no suffix") << "shot" << "shot.jpg" << QByteArray("jpeg") << QString();
        QTest::newRow("unknown suffix") << "shot.xyz" << "shot.xyz" << QByteArray() << "Unsupported image format";
        QTest::newRow("below a plain file") << "plain/shot" << "plain/shot.jpg" << QByteArray()
                                            << "Cannot open device for writing: Not a directory";
    }

    void screenshot()
    {
        QFETCH(QString, name);
        QFETCH(QString, savedAs);
        QFETCH(QByteArray, format);
        QFETCH(QString, reason);
        // Success is read from the format column, so rows that expect a failure leave format
        // empty.
        const bool saved = !format.isEmpty();
        QFile plain(m_sandbox->filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString file = m_sandbox->filePath(savedAs);
        // The dialog is answered with the name as typed, while file holds the completed name that
        // is expected on disk.
        m_answerer->queueFile(m_sandbox->filePath(name));
        action("actionSaveImage")->trigger();
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->seen().at(0).title, QString("Saving screen image"));
        QCOMPARE(m_answerer->seen().at(0).nameFilters, QStringList("*.jpg"));
        QVERIFY(m_answerer->seen().at(0).saveDialog);
        if (saved) {
            QCOMPARE(m_answerer->last().icon, QMessageBox::Information);
            QCOMPARE(m_answerer->last().title, QString("Saving screen image"));
            QCOMPARE(m_answerer->last().text, QString("Screen image saved successfully"));
            QImageReader reader(file);
            QCOMPARE(reader.format(), format);
            // The image is a grab of the whole window, so its size is the 1000x700 set in init.
            QCOMPARE(reader.read().size(), m_win->size());
        } else {
            QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
            QCOMPARE(m_answerer->last().title, QString("Error"));
            QCOMPARE(m_answerer->last().text,
                     "Cannot save screen image to file!\nFile: " + file + "\nReason: " + reason);
            QCOMPARE(m_answerer->last().textFormat, Qt::PlainText);
            // A failed save leaves no file at the completed path.
            QVERIFY(!QFile::exists(file));
        }
    }

    // Also below a folder with a dot in its name, where Qt's dialog adds none.
    void saveAddsTheConfigurationSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("no suffix") << "setup1" << "setup1.kvmeascfg";
        QTest::newRow("its suffix") << "setup1.kvmeascfg" << "setup1.kvmeascfg";
        QTest::newRow("a suffix of its own") << "setup1.v2" << "setup1.v2";
        QTest::newRow("folder with a dot") << "lab.bench/setup1" << "lab.bench/setup1.kvmeascfg";
    }

    void saveAddsTheConfigurationSuffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, savedAs);
        // Makes the folder for the "folder with a dot" row; mkpath also succeeds when the folder
        // already exists.
        QVERIFY(QDir(m_sandbox->path()).mkpath("lab.bench"));
        const QString file = m_sandbox->filePath(savedAs);
        m_answerer->queueFile(m_sandbox->filePath(name));
        action("actionConfigSave")->trigger();
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->last().text, QString("Configuration was saved succefully"));
        QCOMPARE(configFileField(), file);
        // The saved file is read as INI and must hold the application's group.
        QVERIFY(QSettings(file, QSettings::IniFormat).childGroups().contains("KvMeasEnviroment"));
        // Only one file is in the folder, so the save wrote no second copy under another name.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList(QFileInfo(file).fileName()));
    }

    void noDataBlockBeforeAnyRun()
    {
        action("actionSaveDataBlock")->trigger();
        // A single record: with no run, the command shows the error box and opens no file dialog.
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().kind, ModalSeen::MessageBox);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Error"));
        QCOMPARE(m_answerer->last().text, QString("No data to save!"));
    }

    void settingsDialog()
    {
        // Runs each queued function on the next SettingsDialog opened, in queue order; count gives
        // how many it drove.
        KvTest::ModalDialogDriver<SettingsDialog> user;
        QStringList shown;
        auto look = [&shown](SettingsDialog *dlg) {
            auto *time = KvTest::namedChild<QDoubleSpinBox>(dlg, "procBlockTime");
            auto *interval = KvTest::namedChild<QDoubleSpinBox>(dlg, "procIntervaltime");
            shown = QStringList{dlg->windowTitle(), time->text(), interval->text(),
                                KvTest::namedChild<QCheckBox>(dlg, "enSpectralProcessing")->isChecked() ? "on" : "off"};
        };
        // Values are set through the widgets, so the spin boxes' ranges clamp them as they would
        // clamp typed values.
        auto enter = [](SettingsDialog *dlg, double time, double interval, bool spectral) {
            KvTest::namedChild<QDoubleSpinBox>(dlg, "procBlockTime")->setValue(time);
            KvTest::namedChild<QDoubleSpinBox>(dlg, "procIntervaltime")->setValue(interval);
            KvTest::namedChild<QCheckBox>(dlg, "enSpectralProcessing")->setChecked(spectral);
        };
        auto press = [](SettingsDialog *dlg, QDialogButtonBox::StandardButton button) {
            KvTest::namedChild<QDialogButtonBox>(dlg, "buttonBox")->button(button)->click();
        };

        user.queue([&](SettingsDialog *dlg) {
            look(dlg);
            enter(dlg, 100, 50, true);
            press(dlg, QDialogButtonBox::Ok);
        });
        action("actionSettingsDialog")->trigger();
        // The defaults a fresh window shows: 25 ms block time, 1000 ms interval, spectral
        // processing on.
        QCOMPARE(shown, (QStringList{"Application Settings", "25.000 ms", "1000.000 ms", "on"}));
        QCOMPARE(blockPlugin()->blockTime(), 100.0);
        // The interval entered as 50 reads back as 100, the block time entered with it.
        QCOMPARE(blockPlugin()->blockInterval(), 100.0);

        // Cancel changes nothing.
        user.queue([&](SettingsDialog *dlg) {
            look(dlg);
            enter(dlg, 7, 9, false);
            press(dlg, QDialogButtonBox::Cancel);
        });
        action("actionSettingsDialog")->trigger();
        // Reopened after Cancel, the dialog shows the values accepted in the first round, not 7
        // and 9.
        QCOMPARE(shown, (QStringList{"Application Settings", "100.000 ms", "100.000 ms", "on"}));
        QCOMPARE(blockPlugin()->blockTime(), 100.0);
        QVERIFY(spectrumPlugin()->procEnabled());

        // Out of range values stop at the bounds.
        user.queue([&](SettingsDialog *dlg) {
            // The values are entered before they are read, so the clamped values are seen: 0.0001
            // becomes 0.001 and 2e9 becomes 1e9.
            enter(dlg, 0.0001, 2e9, false);
            look(dlg);
            press(dlg, QDialogButtonBox::Ok);
        });
        action("actionSettingsDialog")->trigger();
        QCOMPARE(shown.mid(1), (QStringList{"0.001 ms", "1000000000.000 ms", "off"}));
        QCOMPARE(blockPlugin()->blockTime(), 0.001);
        QCOMPARE(blockPlugin()->blockInterval(), 1e9);

        // Spectral processing off: its seven columns and its plot go.
        QVERIFY(!spectrumPlugin()->procEnabled());
        QTableWidget *table = Environment::instance()->chSignalParamsPanel()->table();
        QStringList hidden;
        // Collects the header texts of the hidden columns in column order, so the comparison below
        // checks both the set and the order.
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->isColumnHidden(c))
                hidden << table->horizontalHeaderItem(c)->text();
        }
        QCOMPARE(hidden, (QStringList{"Peak Freq", "Peak Amp", "SNR", "THD", "SINAD", "SFDR", "ENOB"}));
        auto *spectrumGraph = qobject_cast<SpectrumGraphPlugin *>(Environment::instance()->plugin("SpectrumGraphPlugin"));
        QVERIFY(!spectrumGraph->plot()->isVisible());
        // One dialog per trigger: three queued functions, three dialogs driven.
        QCOMPARE(user.count(), 3);
    }
};

QTEST_MAIN(TestMainWindowFiles)
#include "tst_MainWindowFiles.moc"

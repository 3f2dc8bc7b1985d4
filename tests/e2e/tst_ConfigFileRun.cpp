/*
 * Saves a configuration through the main window's Save command, then starts this same executable
 * as a child process that loads the file with the Load command, runs once and writes what it found
 * into an INI report, which the parent compares value by value. main picks the role: with
 * KV_CONFIG_CHILD_FILE set it calls runChild, otherwise it runs the test. Each process has its own
 * SettingsSandbox, so the saved file is what carries the configuration across. The bench gives
 * each channel a distinct DC level, so the child's run rows show which channels the file restored.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "ProcessPlugin.h"
#include "SettingsDialog.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "devs/IpAddrConfig/IpAddrConfig.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserModel.h"
#include "proc/AdcBlockReceivePlugin.h"

using E2eRig::App;
using KvMeasStudio::Environment;

namespace {
const int timeoutMs = 60000;

// Each module carries a level of its own on the channels the test enables,
// so the rows of a run tell which channel they come from.
const char bench[] = "[N730]\nmodel = N730\nvariant = Usb\nserial = N7300611\n"
                     "ch1 = dc(0.125)\nch2 = dc(0.25)\nch5 = dc(-0.75)\n"
                     "[P730]\nmodel = P730\nvariant = Base\nserial = P7300612\nch1 = dc(1.5)\n";

// The child process loads the file named here and writes what it saw into
// the report file.
const char childFileVar[] = "KV_CONFIG_CHILD_FILE";
const char childReportVar[] = "KV_CONFIG_CHILD_REPORT";

// Sets the check state of every tree item whose first column contains the serial, so each item
// naming the module changes; a serial that matches nothing leaves the tree as it was.
void tick(App &app, const QString &serial, bool ticked)
{
    QTreeWidget *tree = KvTest::namedChild<QTreeWidget>(app.window(), "devicesTree");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0).contains(serial))
            (*it)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns a null pointer when no listed device has exactly this serial.
QSharedPointer<KvMeas::Device> listed(App &app, const QString &serial)
{
    for (const QSharedPointer<KvMeas::Device> &dev : app.listed()) {
        if (dev->serial() == serial)
            return dev;
    }
    return QSharedPointer<KvMeas::Device>();
}

QString configFileField(App &app)
{
    // Reads the first QLineEdit under the toolbar named toolBar, which shows the path of the
    // current configuration file.
    return app.window()->findChild<QToolBar *>("toolBar")->findChild<QLineEdit *>()->text();
}

// What a fresh process makes of the configuration file: loaded through the
// Load command, then one run.
int runChild()
{
    // Same identity and locale as the parent, so both processes name their settings alike and
    // format numbers the same way.
    KvMeasStudio::AppIdentity::apply();
    QLocale::setDefault(QLocale::c());
    // Exit codes: 2 when the bench cannot be loaded, 3 when the report cannot be written, 0
    // otherwise; the parent requires 0.
    if (!E2eRig::loadBench(bench))
        return 2;
    KvTest::SettingsSandbox sandbox;
    KvTest::ModalAnswerer answerer;
    QSettings report(qEnvironmentVariable(childReportVar), QSettings::IniFormat);
    {
        App app;
        // The queued path answers the Load command's file dialog.
        answerer.queueFile(qEnvironmentVariable(childFileVar));
        app.action("actionConfigLoad")->trigger();
        // Two boxes are the file dialog and the box that reports the load; with any other count
        // loadBox stays unset and the parent's comparison fails.
        if (answerer.count() == 2)
            report.setValue("loadBox", QStringList{answerer.last().title, answerer.last().text});
        report.setValue("field", configFileField(app));

        Environment *env = Environment::instance();
        for (KvMeasStudio::ProcessPlugin *p : env->processPlugings())
            report.setValue("enabled/" + p->objectName(), p->procEnabled());
        report.setValue("blockTime", App::blockPlugin()->blockTime());
        report.setValue("blockInterval", App::blockPlugin()->blockInterval());
        QStringList ipList;
        KvMeasStudio::IpAddrConfig *ip = env->ipConfig();
        for (int r = 0; r < ip->rowCount(); ++r) {
            ipList << ip->index(r, 0).data().toString() + " " + ip->index(r, 1).data().toString() + " " +
                          (ip->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "on" : "off");
        }
        report.setValue("ipList", ipList);
        report.setValue("browse", env->netBrowser()->browseIsEnabled());
        report.setValue("browseRemembered", env->netBrowser()->notPresentDevs());
        QStringList ticked;
        for (const QSharedPointer<KvMeas::Device> &dev : app.ticked())
            ticked << dev->serial();
        report.setValue("ticked", ticked);

        app.start();
        QStringList rows;
        // Rows are written only when the run starts and every row gets a DC value in time;
        // otherwise runRows stays empty and the parent's count of two fails.
        if (app.running() && app.waitForValues(app.rows(), {"DC"}, timeoutMs)) {
            for (int r = 0; r < app.rows(); ++r)
                rows << app.cell(r, "Device") + " | " + app.cell(r, "Channel") + " | " +
                            QString::number(app.value(r, "DC"), 'f', 2);
        }
        report.setValue("runRows", rows);
        app.stop();
    }
    // Called after the App has been destroyed, so the report is flushed to disk before the process
    // exits and the parent reads it.
    report.sync();
    return report.status() == QSettings::NoError ? 0 : 3;
}
} // namespace

// A configuration as a user saves it and loads it back in a later session.
class TestConfigFileRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        QLocale::setDefault(QLocale::c());
        QVERIFY(E2eRig::loadBench(bench));
    }

    void savedConfigurationLoadsInAFreshProcess()
    {
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        const QString file = sandbox.filePath("lab.kvmeascfg");
        {
            App app;
            QCOMPARE(app.ticked().size(), 2);
            // Channels 2 and 5 of the N730 only; the P730 is left out.
            QVERIFY(App::setChannels(listed(app, "N7300611"), {1, 4}));
            tick(app, "P7300612", false);

            KvTest::ModalDialogDriver<SettingsDialog> user;
            user.queue([](SettingsDialog *dlg) {
                // The interval is typed as 50, yet the block plugin reports 100 afterwards, the
                // same as the block time, and the child must see that 100 too.
                KvTest::namedChild<QDoubleSpinBox>(dlg, "procBlockTime")->setValue(100);
                KvTest::namedChild<QDoubleSpinBox>(dlg, "procIntervaltime")->setValue(50);
                // With spectral processing off, the child must report both spectrum plugins
                // disabled and ACDCEstimatePlugin enabled.
                KvTest::namedChild<QCheckBox>(dlg, "enSpectralProcessing")->setChecked(false);
                KvTest::namedChild<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok)->click();
            });
            app.action("actionSettingsDialog")->trigger();
            QCOMPARE(user.count(), 1);
            QCOMPARE(App::blockPlugin()->blockTime(), 100.0);
            QCOMPARE(App::blockPlugin()->blockInterval(), 100.0);

            Environment *env = Environment::instance();
            env->ipConfig()->addRecord("R36", QHostAddress("10.1.2.3"), false);
            {
                // Browsing off, with one module remembered from an earlier session.
                QSettings seed(sandbox.filePath("seed.ini"), QSettings::IniFormat);
                seed.setValue("NetworkBrowserModel/Enabled", false);
                seed.setValue("NetworkBrowserModel/EnabledDevs/size", 1);
                seed.setValue("NetworkBrowserModel/EnabledDevs/1/InstanceName", "Lab bench N730");
                env->netBrowser()->loadSettings(seed);
            }

            // Saving shows two boxes in turn: the file dialog, answered with the queued path, then
            // an information box.
            answerer.queueFile(file);
            app.action("actionConfigSave")->trigger();
            QCOMPARE(answerer.count(), 2);
            QCOMPARE(answerer.seen().at(0).kind, KvTest::ModalSeen::FileDialog);
            QCOMPARE(answerer.seen().at(0).title, QString("Save application configuration"));
            QCOMPARE(answerer.seen().at(0).nameFilters, QStringList("Application configuration (*.kvmeascfg)"));
            QCOMPARE(answerer.last().icon, QMessageBox::Information);
            QCOMPARE(answerer.last().title, QString("Save application configuration"));
            QCOMPARE(answerer.last().text, QString("Configuration was saved succefully"));
            QCOMPARE(configFileField(app), file);

            // New configuration empties the file field, and the stored ConfigFile key is then
            // empty as well.
            app.action("actionNewConfig")->trigger();
            QCOMPARE(configFileField(app), QString());
        }
        // New configuration: the next start-up reads the store, not the file.
        QCOMPARE(QSettings().value("ConfigFile").toString(), QString());
        {
            QSettings cfg(file, QSettings::IniFormat);
            // The saved file keeps everything under the KvMeasEnviroment group, with no keys at
            // its top level.
            QCOMPARE(cfg.childGroups(), QStringList("KvMeasEnviroment"));
            QVERIFY(cfg.childKeys().isEmpty());
        }

        const QString reportFile = sandbox.filePath("report.ini");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(childFileVar, file);
        env.insert(childReportVar, reportFile);
        child.setProcessEnvironment(env);
        // The child's output and errors go straight to the test's own, so a failing child shows
        // its messages.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // A child that runs longer than two minutes fails the test.
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        QSettings report(reportFile, QSettings::IniFormat);
        QCOMPARE(report.value("loadBox").toStringList(),
                 (QStringList{"Load application configuration", "Configuration was loaded successfully"}));
        QCOMPARE(report.value("field").toString(), file);
        QCOMPARE(report.value("enabled/SpectrumPlugin").toBool(), false);
        QCOMPARE(report.value("enabled/SpectrumGraphPlugin").toBool(), false);
        QCOMPARE(report.value("enabled/ACDCEstimatePlugin").toBool(), true);
        QCOMPARE(report.value("blockTime").toDouble(), 100.0);
        QCOMPARE(report.value("blockInterval").toDouble(), 100.0);
        QCOMPARE(report.value("ipList").toStringList(), QStringList("R36 10.1.2.3 off"));
        QCOMPARE(report.value("browse").toBool(), false);
        QCOMPARE(report.value("browseRemembered").toStringList(), QStringList("Lab bench N730"));
        // Only the N730 stays ticked, because the P730 was unticked before saving.
        QCOMPARE(report.value("ticked").toStringList(), QStringList("N7300611"));
        const QStringList rows = report.value("runRows").toStringList();
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.at(0).contains("N7300611") && rows.at(0).endsWith("| Channel 2 | 0.25"), qPrintable(rows.at(0)));
        QVERIFY2(rows.at(1).contains("N7300611") && rows.at(1).endsWith("| Channel 5 | -0.75"), qPrintable(rows.at(1)));
    }
};

int main(int argc, char **argv)
{
    // The QApplication is built before the role is chosen, because both the child and the test
    // drive widgets.
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childFileVar))
        return runChild();
    TestConfigFileRun test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ConfigFileRun.moc"

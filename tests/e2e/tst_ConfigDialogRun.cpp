/*
 * Opens an N730's configuration dialog by double-clicking its entry in the device tree, lets a
 * queued script tick four channels and set their rate before pressing OK, then starts a run and
 * checks what the panel shows. The bench string gives each channel a known signal, so the peak
 * frequency of one row and the DC level of another show that the dialog's choices reached the run.
 * A ModalAnswerer stays alive throughout so that any other box is counted, and the test expects
 * none.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "FreqConfigWidget.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "SettingsSandbox.h"
#include "devs/plugins/m730/M730ConfigDialog.h"

using E2eRig::App;

// The module configuration dialog as a user reaches it, from the device
// tree, and what the next run makes of it.
class TestConfigDialogRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        // Makes QLocale-based number formatting and parsing use the C locale, whatever the
        // machine's own locale is.
        QLocale::setDefault(QLocale::c());
    }

    void doubleClickConfiguresTheNextRun()
    {
        const double sineFreq = 1000;
        QVERIFY(E2eRig::loadBench("[N730]\nmodel = N730\nvariant = Usb\nserial = N7300601\nseed = 3\n"
                                  "ch1 = sine(1000, 2) + noise(0.001)\nch2 = dc(0.5)\n"
                                  "ch3 = sine(3000, 1)\nch4 = dc(-1)\n"));
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        App app;
        QCOMPARE(app.ticked().size(), 1);

        // Channels 1 to 4 at 100 kHz each, then OK.
        KvTest::ModalDialogDriver<M730ConfigDialog> user;
        user.queue([](M730ConfigDialog *dlg) {
            QTableWidget *table = KvTest::namedChild<QTableWidget>(dlg, "chTable");
            for (int ch = 0; ch < 4; ++ch)
                table->item(ch, 0)->setCheckState(Qt::Checked);
            KvTest::namedChild<QCheckBox>(dlg, "useMaxChFreqBox")->setChecked(false);
            // The first QDoubleSpinBox inside the chFreq widget takes the rate; useMaxChFreqBox is
            // cleared just before it.
            KvTest::namedChild<FreqConfigWidget>(dlg, "chFreq")->findChild<QDoubleSpinBox *>()->setValue(100000);
            KvTest::namedChild<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        QTreeWidget *tree = KvTest::namedChild<QTreeWidget>(app.window(), "devicesTree");
        const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // One dialog, closed by its OK.
        QCOMPARE(user.count(), 1);
        QCOMPARE(answerer.count(), 0);

        app.start();
        QVERIFY(app.running());
        // Four rows, one per ticked channel: row 0 is channel 1, whose 1000 Hz sine must give a
        // peak within 1 Hz, and row 1 is channel 2, whose dc(0.5) must give a DC within 0.01.
        QCOMPARE(app.rows(), 4);
        QVERIFY(app.waitForValues(4, {"DC", "AC"}, 60000));
        QVERIFY(app.waitForRow(0, {"Peak Freq"}, 60000));
        const double freq = app.value(0, "Peak Freq");
        const double dc = app.value(1, "DC");
        app.stop();
        QVERIFY2(qAbs(freq - sineFreq) < 1, qPrintable(QString::number(freq)));
        QVERIFY2(qAbs(dc - 0.5) < 0.01, qPrintable(QString::number(dc)));
        QCOMPARE(answerer.count(), 0);
    }
};

QTEST_MAIN(TestConfigDialogRun)
#include "tst_ConfigDialogRun.moc"

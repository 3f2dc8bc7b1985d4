/*
 * Tests a frequency editor that keeps its value in hertz and shows it in a spin box scaled by a
 * unit combo of three multipliers. The checks cover several behaviours. Unit changes, bounds and
 * read-only flags act on the display while value() stays in hertz. setValue emits only
 * valueChanged, while user edits and bound clamps also emit valueChangedFromUi. The unit
 * round-trips through QSettings, and Return commits a typed value without accepting the
 * surrounding dialog.
 */
#include <QtTest>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include "AppIdentity.h"
#include "FreqConfigWidget.h"
#include "SettingsSandbox.h"

// The frequency editor: hertz of record, shown in the chosen unit.
class TestFreqConfigWidget : public QObject {
    Q_OBJECT
private:
    // Each helper takes the first child of its type, so it relies on the editor having one spin
    // box and one combo box.
    static QDoubleSpinBox *spin(FreqConfigWidget &w) { return w.findChild<QDoubleSpinBox *>(); }
    static QComboBox *units(FreqConfigWidget &w) { return w.findChild<QComboBox *>(); }

private slots:
    void initTestCase() { KvMeasStudio::AppIdentity::apply(); }

    void unitChangesTheShownValueOnly()
    {
        FreqConfigWidget w;
        // A new editor starts in hertz, with multiplier 1.
        QCOMPARE(units(w)->count(), 3);
        QCOMPARE(w.unitMultCoef(), 1);
        w.setValue(1234);
        QSignalSpy changed(&w, SIGNAL(valueChanged(double)));
        QSignalSpy fromUi(&w, SIGNAL(valueChangedFromUi(double)));
        QSignalSpy unit(&w, SIGNAL(unitChanged(int)));

        const struct {
            int mult;
            double shown;
        } rows[] = {{1000, 1.234}, {1000000, 0.001}, {1, 1234}};
        for (const auto &row : rows) {
            w.setUnitMultCoef(row.mult);
            QCOMPARE(w.unitMultCoef(), row.mult);
            QCOMPARE(spin(w)->value(), row.shown);
            QCOMPARE(w.value(), 1234.0);
            // takeFirst consumes each unitChanged emission, so the spy must be empty again when
            // the check at 392 runs.
            QCOMPARE(unit.takeFirst().at(0).toInt(), row.mult);
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fromUi.count(), 0);

        // A unit that is not offered changes nothing.
        w.setUnitMultCoef(10);
        // The multiplier stays at 1, left from the last row of the loop.
        QCOMPARE(w.unitMultCoef(), 1);
        QCOMPARE(unit.count(), 0);
    }

    void boundsAreInHertzAndFollowTheUnit()
    {
        FreqConfigWidget w;
        w.setMinimum(1000);
        w.setMaximum(2e6);
        w.setUnitMultCoef(1000000);
        // The bounds are divided by the multiplier: 2e6/1e6 gives 2 and 1000/1e6 gives 0.001; at
        // 1000 they become 2000 and 1.
        QCOMPARE(spin(w)->maximum(), 2.0);
        QCOMPARE(spin(w)->minimum(), 0.001);
        w.setUnitMultCoef(1000);
        QCOMPARE(spin(w)->maximum(), 2000.0);
        QCOMPARE(spin(w)->minimum(), 1.0);
    }

    void setValueKeepsTheValueBeyondTheShownRange()
    {
        FreqConfigWidget w;
        w.setValue(50);
        QSignalSpy changed(&w, SIGNAL(valueChanged(double)));
        QSignalSpy fromUi(&w, SIGNAL(valueChangedFromUi(double)));

        // Setting the value it already holds emits nothing.
        w.setValue(50);
        QCOMPARE(changed.count(), 0);

        w.setValue(2e6); // beyond the initial maximum of 100000 Hz
        // The spin box clamps to its maximum, but value() keeps the requested hertz and
        // valueChanged carries 2e6.
        QCOMPARE(spin(w)->value(), 100000.0);
        QCOMPARE(w.value(), 2e6);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toDouble(), 2e6);
        QCOMPARE(fromUi.count(), 0);
    }

    void userEditEmitsBothSignalsInHertz()
    {
        FreqConfigWidget w;
        w.setMaximum(1e6);
        w.setUnitMultCoef(1000);
        QSignalSpy changed(&w, SIGNAL(valueChanged(double)));
        QSignalSpy fromUi(&w, SIGNAL(valueChangedFromUi(double)));

        // Setting the spin box directly counts as a user edit: 2.5 shown times 1000 gives 2500 Hz.
        spin(w)->setValue(2.5);
        QCOMPARE(w.value(), 2500.0);
        QCOMPARE(fromUi.count(), 1);
        QCOMPARE(fromUi.at(0).at(0).toDouble(), 2500.0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toDouble(), 2500.0);
    }

    // A bound that cuts the shown value makes the cut value the value, as an edit.
    void boundClampIsReportedAsAnEdit()
    {
        FreqConfigWidget w;
        w.setMaximum(1e6);
        w.setValue(400000);
        QSignalSpy changed(&w, SIGNAL(valueChanged(double)));
        QSignalSpy fromUi(&w, SIGNAL(valueChangedFromUi(double)));

        // Lowering the maximum below 400000 clamps the value to 250000 and emits both signals.
        w.setMaximum(250000);
        QCOMPARE(w.value(), 250000.0);
        QCOMPARE(fromUi.count(), 1);
        QCOMPARE(changed.count(), 1);

        // Raising the minimum above 250000 pushes the value up to 300000, which counts as a second
        // edit.
        w.setMinimum(300000);
        QCOMPARE(w.value(), 300000.0);
        QCOMPARE(fromUi.count(), 2);

        // A bound that leaves the value inside reports nothing.
        w.setMaximum(900000);
        QCOMPARE(fromUi.count(), 2);
    }

    void readOnlyLocksValueAndUnit()
    {
        FreqConfigWidget w;
        w.setReadOnly(true);
        QVERIFY(spin(w)->isReadOnly());
        QVERIFY(!units(w)->isEnabled());
        w.setReadOnly(false);
        QVERIFY(!spin(w)->isReadOnly());
        QVERIFY(units(w)->isEnabled());
        w.setUnitReadOnly(true);
        QVERIFY(!spin(w)->isReadOnly());
        QVERIFY(!units(w)->isEnabled());
    }

    void unitSettings_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no key
        QTest::addColumn<int>("mult");
        QTest::newRow("kilohertz") << QVariant(1000) << 1000;
        QTest::newRow("megahertz as text") << QVariant("1000000") << 1000000;
        // Text that is not a number, or a multiplier that is not offered, keeps the 1000 set
        // before loading, while a missing key resets the unit to 1.
        QTest::newRow("not a number") << QVariant("fast") << 1000;
        QTest::newRow("no unit offered") << QVariant(7) << 1000;
        QTest::newRow("nothing stored") << QVariant() << 1;
    }
    void unitSettings()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, mult);
        KvTest::SettingsSandbox sandbox;
        {
            QSettings set;
            if (stored.isValid())
                set.setValue("Dlg/Freq/UnitMultCoef", stored);
        }
        FreqConfigWidget w;
        w.setUnitMultCoef(1000);
        QSettings set;
        set.beginGroup("Dlg");
        // With group Dlg open, the key read is Dlg/Freq/UnitMultCoef.
        w.loadUnitSettings(set, "Freq");
        QCOMPARE(w.unitMultCoef(), mult);

        w.setUnitMultCoef(1000000);
        // The group is still open, so the key is written under Dlg/Saved.
        w.saveUnitSettings(set, "Saved");
        set.endGroup();
        QCOMPARE(set.value("Dlg/Saved/UnitMultCoef").toInt(), 1000000);
    }

    // Return takes the typed value and leaves the dialog open.
    void returnCommitsWithoutClosingTheDialog()
    {
        QDialog dlg;
        QVBoxLayout *layout = new QVBoxLayout(&dlg);
        FreqConfigWidget *w = new FreqConfigWidget(&dlg);
        w->setMaximum(1e6);
        QDialogButtonBox *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        layout->addWidget(w);
        layout->addWidget(buttons);
        connect(buttons, SIGNAL(accepted()), &dlg, SLOT(accept()));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        spin(*w)->setFocus();
        QLineEdit *edit = spin(*w)->findChild<QLineEdit *>();
        edit->selectAll();
        QTest::keyClicks(edit, "1500");
        QCOMPARE(w->value(), 0.0); // no keyboard tracking
        // Return commits the typed 1500 at multiplier 1, giving 1500 Hz.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(w->value(), 1500.0);
        // The dialog still shows and its result is still Rejected, so Return did not reach the Ok
        // button.
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestFreqConfigWidget)
#include "tst_FreqConfigWidget.moc"

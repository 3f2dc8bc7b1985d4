/*
 * Tests OutSignalConfigCtl, which binds a device configuration's DAC channels to a form's check
 * boxes and line edits. Form builds a shown dialog with pairs of boxes and edits and a fresh
 * FakeDeviceConfig, and bind creates the controller over them. Driver answers each DacSignalDialog
 * the controller opens with the next queued action and counts how many dialogs opened. Each test
 * creates the Driver before binding, then compares box states, edit texts and the configuration
 * after clicks or programmatic changes.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "FakeDeviceConfig.h"
#include "FakeDeviceTypeInfo.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/OutSignalFabric.h"
#include "out/DacSignalParams/DacSignalDialog.h"
#include "out/OutSignalConfigCtl.h"

using KvMeas::DacSignal;
using KvMeasTest::FakeDeviceConfig;
using KvMeasTest::FakeDeviceTypeInfo;
using SignalPtr = QSharedPointer<DacSignal>;
using Driver = KvTest::ModalDialogDriver<DacSignalDialog>;

namespace {

// A configuration form's DAC section: one box and one edit per channel, the
// edits too narrow for a whole description.
struct Form {
    // Each pair gets a box "DAC1", "DAC2", … and an 80 px edit reading "form text". The dialog is
    // shown so that mouse clicks reach the edits.
    explicit Form(const FakeDeviceTypeInfo *type_, int widgets = 2)
        : type(type_), cfg(new FakeDeviceConfig(type_))
    {
        auto *lout = new QVBoxLayout(&dlg);
        for (int i = 0; i < widgets; ++i) {
            boxes << new QCheckBox(QStringLiteral("DAC%1").arg(i + 1), &dlg);
            edits << new QLineEdit(QStringLiteral("form text"), &dlg);
            edits.last()->setFixedWidth(80);
            lout->addWidget(boxes.last());
            lout->addWidget(edits.last());
        }
        dlg.show();
    }

    OutSignalConfigCtl *bind(bool change_enabled = true)
    {
        // change_enabled false binds the form read-only, as used by readOnlyChangesNothing.
        return new OutSignalConfigCtl(&dlg, cfg, type, boxes, edits, change_enabled);
    }

    const FakeDeviceTypeInfo *type;
    QDialog dlg;
    QSharedPointer<FakeDeviceConfig> cfg;
    QList<QCheckBox *> boxes;
    QList<QLineEdit *> edits;
};

QString description(const SignalPtr &sig)
{
    // Expected edit texts come from the same signal fabric, so the tests hardcode no description
    // format.
    return KvMeas::OutSignalFabric::instance()->createSignalDescription(sig);
}

// Sets the value row of the Const editor the dialog opens with.
void setConstValue(DacSignalDialog *dlg, double v)
{
    // Assumes the dialog opened with the Const editor, whose value spin box is the field of row 1
    // in the layout named "paramsLout".
    auto *lout = KvTest::namedChild<QFormLayout>(dlg, "paramsLout");
    qobject_cast<QDoubleSpinBox *>(lout->itemAt(1, QFormLayout::FieldRole)->widget())->setValue(v);
}

} // namespace

class TestOutSignalConfigCtl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // C locale keeps the numbers inside signal descriptions formatted the same on every
        // machine.
        QLocale::setDefault(QLocale::c());
    }

    // Binding must show the configuration as it is: both boxes ticked, edit 0 empty because
    // channel 0 has no signal, and edit 1 holding the sine's description with the cursor at 0 so
    // the narrow edit shows its start. No dialog may open.
    void showsConfiguration()
    {
        Form form(FakeDeviceTypeInfo::named(QStringLiteral("N730")));
        const SignalPtr sine(new KvMeas::DacSignalSin(2.5, 1, 1234.5, 1, false));
        form.cfg->outSyncDacSetSignal(1, sine);
        form.cfg->outSyncDacChEnable(1, true);
        // Enabled with its signal cleared: shown as it is, no dialog on binding.
        form.cfg->outSyncDacChEnable(0, true);
        Driver driver;
        form.bind();

        QVERIFY(form.boxes[0]->isChecked());
        QVERIFY(form.cfg->outSyncDacChEnabled(0));
        QVERIFY(form.boxes[1]->isChecked());
        QCOMPARE(form.edits[0]->text(), QString());
        QCOMPARE(form.edits[1]->text(), description(sine));
        QCOMPARE(form.edits[1]->cursorPosition(), 0);
        for (int ch = 0; ch < 2; ++ch) {
            QVERIFY(form.edits[ch]->isReadOnly());
            QVERIFY(form.boxes[ch]->isEnabled());
            QVERIFY(form.edits[ch]->isEnabled());
        }
        QCoreApplication::processEvents();
        QCOMPARE(driver.count(), 0);
    }

    void tickWithoutSignalCancelledStaysOff()
    {
        Form form(FakeDeviceTypeInfo::named(QStringLiteral("N730")));
        Driver driver;
        // The first dialog the controller opens is rejected.
        driver.queueReject();
        form.bind();

        // Ticking a channel that has no signal opens the dialog; rejecting it leaves the box
        // unticked and the configuration without signal or enable.
        form.boxes[1]->click();
        QCOMPARE(driver.count(), 1);
        QVERIFY(!form.boxes[1]->isChecked());
        QVERIFY(!form.cfg->outSyncDacChEnabled(1));
        QVERIFY(!form.cfg->outSyncDacSignal(1));
        QCOMPARE(form.edits[1]->text(), QString());
    }

    void tickWithoutSignalAcceptedEnablesIt()
    {
        Form form(FakeDeviceTypeInfo::named(QStringLiteral("N730")));
        Driver driver;
        QWidget *openedOver = nullptr;
        // The parent is recorded to check that the dialog opens over the form's dialog; the value
        // 1.25 is then read back as the Const amplitude.
        driver.queue([&](DacSignalDialog *dlg) {
            openedOver = dlg->parentWidget();
            setConstValue(dlg, 1.25);
            dlg->accept();
        });
        form.bind();

        form.boxes[1]->click();
        QCOMPARE(driver.count(), 1);
        QCOMPARE(openedOver, static_cast<QWidget *>(&form.dlg));
        QVERIFY(form.boxes[1]->isChecked());
        QVERIFY(form.cfg->outSyncDacChEnabled(1));
        QVERIFY(!form.cfg->outSyncDacChEnabled(0));
        auto sig = form.cfg->outSyncDacSignal(1).dynamicCast<KvMeas::DacSignalConst>();
        QVERIFY(sig);
        QCOMPARE(sig->amplitude(), 1.25);
        QCOMPARE(form.edits[1]->text(), description(sig));
        QCOMPARE(form.edits[1]->cursorPosition(), 0);
    }

    // Both channels share one signal. Ticking a channel that already has a signal enables only
    // that channel without a dialog, and unticking it later disables it but keeps its signal.
    void tickWithSignalEnablesWithoutDialog()
    {
        Form form(FakeDeviceTypeInfo::named(QStringLiteral("N730")));
        const SignalPtr sig(new KvMeas::DacSignalConst(2));
        form.cfg->outSyncDacSetSignal(0, sig);
        form.cfg->outSyncDacSetSignal(1, sig);
        Driver driver;
        form.bind();

        form.boxes[1]->click();
        QVERIFY(form.boxes[1]->isChecked());
        QVERIFY(form.cfg->outSyncDacChEnabled(1));
        QVERIFY(!form.cfg->outSyncDacChEnabled(0));
        QCOMPARE(form.cfg->outSyncDacSignal(1), sig);

        form.boxes[0]->click();
        form.boxes[1]->click();
        QVERIFY(!form.boxes[1]->isChecked());
        QVERIFY(!form.cfg->outSyncDacChEnabled(1));
        QVERIFY(form.cfg->outSyncDacChEnabled(0));
        QCOMPARE(form.cfg->outSyncDacSignal(1), sig);
        QCoreApplication::processEvents();
        QCOMPARE(driver.count(), 0);
    }

    // Two answers are queued: accept with -3, then reject. A click into the edit changes only the
    // signal and never the enable state.
    void clickIntoTextEditsSignalOnly()
    {
        Form form(FakeDeviceTypeInfo::named(QStringLiteral("N730")));
        form.cfg->outSyncDacSetSignal(1, SignalPtr(new KvMeas::DacSignalConst(2)));
        Driver driver;
        driver.queue([](DacSignalDialog *dlg) {
            setConstValue(dlg, -3);
            dlg->accept();
        });
        driver.queueReject();
        form.bind();

        QTest::mouseClick(form.edits[1], Qt::LeftButton);
        QCOMPARE(driver.count(), 1);
        const SignalPtr edited = form.cfg->outSyncDacSignal(1);
        auto sig = edited.dynamicCast<KvMeas::DacSignalConst>();
        QVERIFY(sig);
        QCOMPARE(sig->amplitude(), -3.0);
        QCOMPARE(form.edits[1]->text(), description(sig));
        QVERIFY(!form.boxes[1]->isChecked());
        QVERIFY(!form.cfg->outSyncDacChEnabled(1));

        // Any button opens it; a cancelled edit keeps the signal.
        QTest::mouseClick(form.edits[1], Qt::RightButton);
        QCOMPARE(driver.count(), 2);
        QCOMPARE(form.cfg->outSyncDacSignal(1), edited);
        QCOMPARE(form.edits[1]->text(), description(sig));
    }

    // The type has one DAC channel but the form has three pairs, so pairs 2 and 3 must be disabled
    // and keep their form text.
    void widgetsBeyondTheChannelsAreDisabled()
    {
        FakeDeviceTypeInfo oneDac(QStringLiteral("N730"));
        oneDac.dacChannels = 1;
        Form form(&oneDac, 3);
        Driver driver;
        form.bind();

        QVERIFY(form.boxes[0]->isEnabled());
        for (int i = 1; i < 3; ++i) {
            QVERIFY(!form.boxes[i]->isEnabled());
            QVERIFY(!form.edits[i]->isEnabled());
            QCOMPARE(form.edits[i]->text(), QStringLiteral("form text"));
        }
        // Neither a press on their text nor a tick reaches the configuration.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.edits[1], &press);
        form.boxes[1]->setChecked(true);
        QCoreApplication::processEvents();
        QCOMPARE(driver.count(), 0);
        QCOMPARE(form.cfg->outSyncDacChannelsCount(), 1);
    }

    // An edit with no matching box stays editable and enabled, and clicking it opens no dialog.
    void moreEditsThanBoxesLeavesExtraEditsAlone()
    {
        Form form(FakeDeviceTypeInfo::named(QStringLiteral("N730")));
        auto *extra = new QLineEdit(QStringLiteral("form text"), &form.dlg);
        form.edits << extra;
        Driver driver;
        form.bind();

        QVERIFY(extra->isEnabled());
        QVERIFY(!extra->isReadOnly());
        QTest::mouseClick(extra, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(driver.count(), 0);
    }

    // Read-only binding still shows the configuration, but it disables every widget, and presses
    // or programmatic ticks leave both channels' enable states and signals unchanged.
    void readOnlyChangesNothing()
    {
        Form form(FakeDeviceTypeInfo::named(QStringLiteral("N730")));
        const SignalPtr sig(new KvMeas::DacSignalConst(2));
        form.cfg->outSyncDacSetSignal(0, sig);
        form.cfg->outSyncDacChEnable(0, true);
        Driver driver;
        form.bind(false);

        QVERIFY(form.boxes[0]->isChecked());
        QCOMPARE(form.edits[0]->text(), description(sig));
        for (int ch = 0; ch < 2; ++ch) {
            QVERIFY(!form.boxes[ch]->isEnabled());
            QVERIFY(!form.edits[ch]->isEnabled());
        }

        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.edits[0], &press);
        form.boxes[0]->setChecked(false);
        form.boxes[1]->setChecked(true);
        QCoreApplication::processEvents();
        QCOMPARE(driver.count(), 0);
        QVERIFY(form.cfg->outSyncDacChEnabled(0));
        QVERIFY(!form.cfg->outSyncDacChEnabled(1));
        QCOMPARE(form.cfg->outSyncDacSignal(0), sig);
        QVERIFY(!form.cfg->outSyncDacSignal(1));
    }
};

QTEST_MAIN(TestOutSignalConfigCtl)
#include "tst_OutSignalConfigCtl.moc"

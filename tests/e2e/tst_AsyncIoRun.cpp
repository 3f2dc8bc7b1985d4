/*
 * Drives the N730's asynchronous I/O dialog as a user does, on the built-in bench's wiring. Each
 * test function gets a fresh settings sandbox, modal answerer and App, deleted in reverse order
 * afterwards. It opens the dialog by clicking the N730 in the device tree and triggering
 * actionAsyncIO. A ModalDialogDriver script queued beforehand acts inside the modal dialog and
 * records what it reads, and the test checks the records after the dialog closes. One test writes
 * the digital outputs and reads them back on the inputs. The other sets DAC1, then starts a run
 * and checks the looped-back channel's DC value.
 */
#include <QtTest>
#include <QAction>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "QHexSpinBox.h"
#include "QLedIndicator.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "devs/plugins/m730/M730AsyncIoDialog.h"
#include "ifaces/in/DevAdcStdSeq32Config.h"

using E2eRig::App;

namespace {

// The built-in bench's N730: digital outputs wired to its inputs, DAC1 to
// ADC channel 31.
const char *const n730Serial = "N7300117";
// A 0-based index; the panel lists it as "Channel 31".
const int dac1LoopChannel = 30;
const int timeoutMs = 60000;

// Names of the lit input LEDs, read as a user reads them off the dialog.
QStringList litInputs(M730AsyncIoDialog *dlg)
{
    // In the grid, row 3 holds the input names and row 4 the LEDs beneath them, so each lit LED's
    // column gives its name.
    QGridLayout *grid = KvTest::namedChild<QGridLayout>(dlg, "asyncOutGrid");
    QStringList ret;
    for (int col = 0; col < grid->columnCount(); ++col) {
        QLayoutItem *ledItem = grid->itemAtPosition(4, col);
        QLayoutItem *nameItem = grid->itemAtPosition(3, col);
        auto *led = ledItem ? qobject_cast<QLedIndicator *>(ledItem->widget()) : nullptr;
        if (led && led->isChecked())
            ret << qobject_cast<QLabel *>(nameItem->widget())->text();
    }
    return ret;
}

QPushButton *buttonTitled(M730AsyncIoDialog *dlg, const QString &text)
{
    for (QPushButton *btn : dlg->findChildren<QPushButton *>()) {
        if (btn->text() == text)
            return btn;
    }
    // qFatal ends the whole test run, so the return is never reached.
    qFatal("no button %s", qPrintable(text));
    return nullptr;
}

} // namespace

// The asynchronous I/O dialog as a user reaches it, from the device tree's
// action, on the built-in bench's wiring.
class TestAsyncIoRun : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    App *m_app = nullptr;

    QTreeWidgetItem *n730Item() const
    {
        QTreeWidget *tree = KvTest::namedChild<QTreeWidget>(m_app->window(), "devicesTree");
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // The item is found by the serial number in its first column's text.
            if ((*it)->text(0).contains(n730Serial))
                return *it;
        }
        return nullptr;
    }

    QSharedPointer<KvMeas::Device> n730() const
    {
        for (const QSharedPointer<KvMeas::Device> &dev : m_app->listed()) {
            if (dev->serial() == n730Serial)
                return dev;
        }
        return QSharedPointer<KvMeas::Device>();
    }

    // Selects the N730 in the device tree and runs the asynchronous I/O action.
    void openDialogOnN730()
    {
        QTreeWidget *tree = KvTest::namedChild<QTreeWidget>(m_app->window(), "devicesTree");
        QTreeWidgetItem *item = n730Item();
        QVERIFY(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
        QAction *action = m_app->action("actionAsyncIO");
        QVERIFY(action->isEnabled());
        action->trigger();
    }

private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        // App::value parses with the default locale; the C locale makes its decimal separator a
        // point.
        QLocale::setDefault(QLocale::c());
        // No text, so the built-in bench is loaded.
        QVERIFY(E2eRig::loadBench());
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_app = new App;
        // Every test needs the bench's N730 among the listed devices.
        QVERIFY(n730());
    }

    void cleanup()
    {
        // Deleted in reverse order of creation, so the window is gone before the sandbox.
        delete m_app;
        delete m_answerer;
        delete m_sandbox;
    }

    void outputsReadBackThroughTheWiring()
    {
        QStringList lit;
        QString inText;
        KvTest::ModalDialogDriver<M730AsyncIoDialog> user;
        // The script runs inside the modal dialog; lit and inText are captured by reference and
        // read after openDialogOnN730 returns.
        user.queue([&](M730AsyncIoDialog *dlg) {
            QHexSpinBox *word = KvTest::namedChild<QHexSpinBox>(dlg, "asyncOutHexVal");
            word->selectAll();
            QTest::keyClicks(word, "00A5");
            QTest::keyClick(word, Qt::Key_Return);
            // Output writes the word; Input then reads it back through the wiring.
            buttonTitled(dlg, "Output")->click();
            buttonTitled(dlg, "Input")->click();
            lit = litInputs(dlg);
            inText = KvTest::namedChild<QLineEdit>(dlg, "asyncInHexEdit")->text();
            dlg->accept();
        });
        openDialogOnN730();
        // The script ran exactly once, and no other modal dialog reached the answerer.
        QCOMPARE(user.count(), 1);
        QCOMPARE(m_answerer->count(), 0);
        QCOMPARE(inText, QString("0x000a5"));
        // 0xA5 is binary 10100101, bits 7, 5, 2 and 0, which the dialog lists as these names in
        // this order.
        QCOMPARE(lit, QStringList({"DI 8", "DI 6", "DI 3", "DI 1"}));
    }

    void dacValueSeenInTheNextRun()
    {
        KvTest::ModalDialogDriver<M730AsyncIoDialog> user;
        user.queue([](M730AsyncIoDialog *dlg) {
            auto *grid = KvTest::namedChild<QGridLayout>(dlg, "asyncDacLout");
            // The spin box in row 0, column 1 of the DAC layout sets the value for DAC1.
            qobject_cast<QDoubleSpinBox *>(grid->itemAtPosition(0, 1)->widget())->setValue(1.5);
            buttonTitled(dlg, "Output to DAC1")->click();
            dlg->accept();
        });
        openDialogOnN730();
        QCOMPARE(user.count(), 1);
        QCOMPARE(m_answerer->count(), 0);

        // Only the N730, only the looped-back channel, at a rate any build keeps up with.
        m_app->tickAll(false);
        n730Item()->setCheckState(0, Qt::Checked);
        const QSharedPointer<KvMeas::Device> dev = n730();
        std::unique_ptr<KvMeas::DeviceConfig> cfg(dev->currentConfig()->clone());
        auto *adc = dynamic_cast<KvMeas::DevAdcStdSeq32Config *>(cfg.get());
        QVERIFY(adc);
        for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch)
            adc->adcSetChEnabled(ch, ch == dac1LoopChannel);
        adc->adcSetFreq(100000);
        adc->adcSetUseMaxChFreq(true);
        QVERIFY(dev->configure(cfg.get()).isSuccess());

        m_app->start();
        QVERIFY(m_app->running());
        // One device with one enabled channel gives one panel row.
        QCOMPARE(m_app->rows(), 1);
        QCOMPARE(m_app->cell(0, "Channel"), QString("Channel 31"));
        QVERIFY(m_app->waitForRow(0, {"DC"}, timeoutMs));
        const double dc = m_app->value(0, "DC");
        // Stopped before the check, so the run ends whether or not the value is close.
        m_app->stop();
        // The DAC1 value must come back within 0.005 of 1.5.
        QVERIFY2(qAbs(dc - 1.5) < 0.005, qPrintable(QString::number(dc)));
        QCOMPARE(m_answerer->count(), 0);
    }
};

QTEST_MAIN(TestAsyncIoRun)
#include "tst_AsyncIoRun.moc"

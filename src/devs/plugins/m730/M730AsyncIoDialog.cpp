/*
 * Builds, at construction, a grid of LEDs for the module's digital output lines and for all 18
 * input bits, a value box and button per asynchronous DAC channel and, on the R36, a relay button.
 * The output word lives in m_last_out_val; updateOutIndicators is the one place that sets it and
 * pushes it to both the LEDs and the hex field, while m_out_async_update stops their change
 * signals from feeding back. Each button writes or reads one thing and reports a failure in a
 * message box. The destructor stores the word and each DAC box's value in the settings group, and
 * addDac reads the DAC values back.
 */
#include "M730AsyncIoDialog.h"
#include "ui_M730AsyncIoDialog.h"

#include "AppSettings.h"
#include "QLedIndicator.h"
#include "devs/DeviceTypeInfo.h"
#include "ifaces/in/DevInAsyncDig.h"
#include "ifaces/out/DevOutAsyncDac.h"
#include "ifaces/out/DevOutAsyncDig.h"
#include "ifaces/out/DevOutInfo.h"
#include "ifaces/out/DevOutSync.h"
#include "m730.h"
#include "modules/R36/R36TypeInfo.h"
#include "units/Unit.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <cmath>

namespace {

// Settings group and keys the destructor writes; the DAC key takes the 0-based channel index, so
// channel index 1 is stored under AsyncOutDacVal1.
const char *const settingsGroup = "M730AsyncIoDialog";
const char *const keyDigVal = "AsyncOutDigVal";
const char *const keyDacVal = "AsyncOutDacVal%1";

// Bits 0-15 are the digital lines, 16 and 17 the synchronisation inputs; bit
// 0 stands rightmost and the grid's first two columns hold the buttons and
// the word.
const int highestBit = 17;
const int firstLineColumn = 2;
const int outNameRow = 0;
const int outLedRow = 1;
const int inNameRow = 3;
const int inLedRow = 4;
const int ledSize = 24;
const int dacDecimals = 3;
// Five hex digits cover all 18 input bits, the top digit holding bits 16 and 17.
const int inHexDigits = 5;
// The R36 switches its relay through a third asynchronous DAC channel.
const int relayDacChannel = 2;
// Row of the relay button in the DAC layout, beside the DAC rows in column 0.
const int relayRow = 2;

int columnOf(int bit)
{
    // Puts the highest bit leftmost, so the grid reads like the hex word: bit 17 lands in column 2
    // and bit 0 in column 19.
    return firstLineColumn + highestBit - bit;
}

bool bitSet(quint32 word, int bit)
{
    // Only bits 0 to 17 are ever asked for, so the shift stays inside the 32-bit word.
    return (word >> bit) & 1u;
}

} // namespace

M730AsyncIoDialog::M730AsyncIoDialog(QWidget *parent, QSharedPointer<KvMeas::m730> dev)
    : QDialog(parent), m_dev(dev), ui(new Ui::M730AsyncIoDialog)
{
    ui->setupUi(this);

    const KvMeas::DeviceTypeInfo *type = m_dev->devTypeInfo();
    const KvMeas::DevOutInfo *out = type ? type->out() : nullptr;

    // Lines beyond the grid's width would have no place in it.
    const int outCnt = qBound(0, out ? out->outDigChannelsCnt() : 0, highestBit + 1);
    for (int bit = 0; bit < outCnt; ++bit)
        addOutPin(bit);
    // Every one of the 18 input bits gets an LED whatever the type reports, added from the top bit
    // down.
    for (int bit = highestBit; bit >= 0; --bit)
        addInPin(bit);

    connect(ui->asyncInBtn, SIGNAL(clicked()), this, SLOT(asyncIn()));
    connect(ui->asyncOutBtn, SIGNAL(clicked()), this, SLOT(asyncOut()));
    connect(ui->asyncOutHexVal, SIGNAL(editingFinished()), this, SLOT(asyncOutHexChanged()));

    // Shows the module's current output word; the guard flag set inside keeps the LED toggles from
    // calling asyncOutPinChanged meanwhile.
    updateOutIndicators(m_dev->doutAsyncCurValue());

    // A missing type or output info leaves the dialog without DACs, which is why addDac and
    // dacSuffix can read out() unchecked.
    if (out && out->outDacAsyncSupport()) {
        for (int ch = 0; ch < out->outDacChannelsCnt(); ++ch)
            addDac(ch);
    }

    if (isR36()) {
        // The module cannot tell the relay's state: the button starts off
        // and its first press switches the relay on.
        m_relayBtn = new QPushButton(this);
        m_relayBtn->setCheckable(true);
        m_relayBtn->setChecked(false);
        ui->asyncDacLout->addWidget(m_relayBtn, relayRow, 0);
        connect(m_relayBtn, SIGNAL(clicked()), this, SLOT(relayPressed()));
    }

    retranslateCodeTexts();
}

M730AsyncIoDialog::~M730AsyncIoDialog()
{
    KvMeas::AppSettings set;
    set.beginGroup(QLatin1String(settingsGroup));
    set.setValue(QLatin1String(keyDigVal), m_last_out_val);
    // Only DAC boxes are saved per channel; a dialog without DACs stores just the word.
    for (const AsyncDacState &dac : qAsConst(m_dacStates))
        set.setValue(QString::fromLatin1(keyDacVal).arg(dac.dac_ch), dac.valBox->value());
    delete ui;
}

void M730AsyncIoDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // retranslateUi first puts the form's own title back, so retranslateCodeTexts appends the
    // module text once rather than onto the previous title.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateCodeTexts();
    }
}

bool M730AsyncIoDialog::isR36() const
{
    return m_dev->name() == KvMeas::R36TypeInfo::name();
}

QString M730AsyncIoDialog::outPinName(int bit) const
{
    return tr("DO%1").arg(bit + 1);
}

QString M730AsyncIoDialog::inPinName(int bit) const
{
    // Bits 16 and 17 are the synchronisation inputs, named after the R36's own lines on that
    // model; the other bits are numbered from 1, so bit 0 shows as DI 1.
    if (bit == 17)
        return isR36() ? tr("S_ADC") : tr("DI_SYN2");
    if (bit == 16)
        return isR36() ? tr("INT") : tr("DI_SYN1");
    return tr("DI %1").arg(bit + 1);
}

QString M730AsyncIoDialog::dacButtonText(int ch) const
{
    return tr("Output to DAC%1").arg(ch + 1);
}

QString M730AsyncIoDialog::dacSuffix(int ch) const
{
    const KvMeas::DevOutInfo *out = m_dev->devTypeInfo()->out();
    const KvMeas::Unit *unit = out->outDacUnit(ch);
    // Empty when the channel has no unit; otherwise a leading space keeps the unit apart from the
    // number.
    return unit ? QStringLiteral(" ") + unit->name() : QString();
}

void M730AsyncIoDialog::retranslateCodeTexts()
{
    // The form's own title, with the module it works on.
    setWindowTitle(windowTitle() + QStringLiteral(". ") + m_dev->devStrFull());
    for (const AsyncPinState &pin : qAsConst(m_outStates))
        pin.name->setText(outPinName(pin.pin_num));
    for (const AsyncPinState &pin : qAsConst(m_inStates))
        pin.name->setText(inPinName(pin.pin_num));
    for (const AsyncDacState &dac : qAsConst(m_dacStates)) {
        dac.btn->setText(dacButtonText(dac.dac_ch));
        dac.valBox->setSuffix(dacSuffix(dac.dac_ch));
    }
    if (m_relayBtn)
        m_relayBtn->setText(tr("Relay"));
}

M730AsyncIoDialog::AsyncPinState M730AsyncIoDialog::addPin(int bit, int nameRow, int ledRow)
{
    QLabel *name = new QLabel(this);
    // Names come from this dialog only, never from the module.
    name->setTextFormat(Qt::PlainText);
    ui->asyncOutGrid->addWidget(name, nameRow, columnOf(bit), Qt::AlignHCenter);
    QLedIndicator *led = new QLedIndicator(this, ledSize);
    ui->asyncOutGrid->addWidget(led, ledRow, columnOf(bit));
    return AsyncPinState{bit, led, name};
}

void M730AsyncIoDialog::addOutPin(int bit)
{
    const AsyncPinState pin = addPin(bit, outNameRow, outLedRow);
    // Output LEDs are clickable: each toggle rebuilds the word through asyncOutPinChanged.
    connect(pin.led, SIGNAL(toggled(bool)), this, SLOT(asyncOutPinChanged()));
    m_outStates.append(pin);
}

void M730AsyncIoDialog::addInPin(int bit)
{
    const AsyncPinState pin = addPin(bit, inNameRow, inLedRow);
    // Inputs only show what was read.
    pin.led->setEnabled(false);
    m_inStates.append(pin);
}

void M730AsyncIoDialog::addDac(int ch)
{
    const KvMeas::DevOutInfo *out = m_dev->devTypeInfo()->out();
    QPushButton *btn = new QPushButton(this);
    QDoubleSpinBox *valBox = new QDoubleSpinBox(this);
    valBox->setDecimals(dacDecimals);
    // The range is set before the stored value so that setValue clamps it, e.g. a stored 12.0 with
    // a maximum of 10.0 shows as 10.000.
    valBox->setRange(out->outDacMinVal(ch), out->outDacMaxVal(ch));
    {
        KvMeas::AppSettings set;
        set.beginGroup(QLatin1String(settingsGroup));
        bool ok = false;
        const double stored = set.value(QString::fromLatin1(keyDacVal).arg(ch), 0.0).toDouble(&ok);
        // A damaged store is read as a missing value; the box clamps the rest.
        valBox->setValue(ok && std::isfinite(stored) ? stored : 0.0);
    }
    ui->asyncDacLout->addWidget(btn, ch, 0);
    ui->asyncDacLout->addWidget(valBox, ch, 1);

    // Generation owns a channel it uses for as long as it runs.
    bool usable = true;
    // Without a synchronous output interface, or while generation is stopped, the channel stays
    // usable; while it runs, only a channel the type configures per channel and the running
    // configuration leaves out.
    if (KvMeas::DevOutSync *sync = m_dev->devOutSync()) {
        if (sync->outSyncGenRunning()) {
            const KvMeas::DevOutSyncConfig *cfg = sync->outSyncConfig();
            usable = out->outDacSyncModeCfgPerCh() && cfg && !cfg->outSyncDacChEnabled(ch);
        }
    }
    btn->setEnabled(usable);
    valBox->setEnabled(usable);
    // A disabled button is left unconnected, so it can never write.
    if (usable)
        connect(btn, SIGNAL(clicked()), this, SLOT(asyncOutDacPressed()));
    m_dacStates.append(AsyncDacState{ch, btn, valBox});
}

void M730AsyncIoDialog::updateOutIndicators(unsigned val)
{
    // The flag covers every widget update below: the LEDs' toggled and the hex field's signals
    // would otherwise rebuild the word from a half-updated set of LEDs.
    m_out_async_update = true;
    m_last_out_val = val;
    for (const AsyncPinState &pin : qAsConst(m_outStates))
        pin.led->setChecked(bitSet(val, pin.pin_num));
    ui->asyncOutHexVal->setValue(int(val));
    m_out_async_update = false;
}

void M730AsyncIoDialog::asyncOutHexChanged()
{
    // Only the user's edits count; values pushed by updateOutIndicators are ignored.
    if (!m_out_async_update)
        updateOutIndicators(unsigned(ui->asyncOutHexVal->value()));
}

void M730AsyncIoDialog::asyncOutPinChanged()
{
    if (m_out_async_update)
        return;
    // Builds the word from the LEDs alone, e.g. LEDs 0 and 3 lit give 0x9; hex bits above the
    // module's lines are dropped at the first toggle.
    quint32 val = 0;
    for (const AsyncPinState &pin : qAsConst(m_outStates)) {
        if (pin.led->isChecked())
            val |= quint32(1) << pin.pin_num;
    }
    updateOutIndicators(val);
}

void M730AsyncIoDialog::asyncOut()
{
    // Sends m_last_out_val, the word the LEDs and hex field show.
    const KvMeas::Error err = m_dev->devOutAsyncDig()->outAsyncDigAll(m_last_out_val, 0);
    if (!err.isSuccess())
        showError(tr("Write digital outputs"), tr("Write digital outputs error"), err);
}

void M730AsyncIoDialog::asyncIn()
{
    unsigned val = 0;
    const KvMeas::Error err = m_dev->devInAsyncDig()->inAsyncDig(&val);
    // On failure the LEDs and hex text keep the previous reading.
    if (!err.isSuccess()) {
        showError(tr("Read digital inputs"), tr("Read digital inputs error"), err);
        return;
    }
    for (const AsyncPinState &pin : qAsConst(m_inStates))
        pin.led->setChecked(bitSet(val, pin.pin_num));
    // Zero-padded to five digits, e.g. 5 shows as 0x00005.
    ui->asyncInHexEdit->setText(QStringLiteral("0x%1").arg(val, inHexDigits, 16, QLatin1Char('0')));
}

void M730AsyncIoDialog::asyncOutDacPressed()
{
    // Finds the channel by the button that sent the click; a sender not in the list writes
    // nothing.
    QObject *btn = sender();
    for (const AsyncDacState &dac : qAsConst(m_dacStates)) {
        if (dac.btn != btn)
            continue;
        const KvMeas::Error err = m_dev->devOutAsyncDac()->outAsyncDac(dac.dac_ch, dac.valBox->value());
        if (!err.isSuccess())
            showError(tr("Write DAC value"), tr("Write DAC value error"), err);
        return;
    }
}

void M730AsyncIoDialog::relayPressed()
{
    // clicked arrives after the checkable button has toggled, so a checked button writes 1.0 to
    // the relay channel and an unchecked one 0.0.
    const double val = m_relayBtn->isChecked() ? 1.0 : 0.0;
    const KvMeas::Error err = m_dev->devOutAsyncDac()->outAsyncDac(relayDacChannel, val);
    if (!err.isSuccess())
        showError(tr("Relay"), tr("Write Relay value error"), err);
}

void M730AsyncIoDialog::showError(const QString &title, const QString &operation, const KvMeas::Error &err)
{
    // One substitution, so that a "%" in the module's texts stays as it is.
    const QString text = QStringLiteral("%1: %2 (%3): %4")
                             .arg(m_dev->devStr(), operation, QString::number(err.errorCode()), err.msg());
    // Plain text, so the module's message is not read as rich text.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

/*
 * Shows a digital output word as one LED per pin beside a hexadecimal field; a toggled LED
 * rebuilds the word from all LEDs, and a finished field edit sets the LEDs, both through
 * updateOutIndicators, whose flag makes the signals its own changes fire be ignored.
 */
#include "M730DoutPinStatesDialog.h"
#include "ui_M730DoutPinStatesDialog.h"

#include "QLedIndicator.h"

#include <QLabel>

namespace {
const int ledSize = 24;
// One bit of the 32-bit word per pin.
const int maxPins = 32;

quint32 pinBit(int pin)
{
    // Pins stay below 32 through the bound in the constructor, so the shift stays within the word.
    return quint32(1) << pin;
}
} // namespace

M730DoutPinStatesDialog::M730DoutPinStatesDialog(QWidget *parent, unsigned value, int ch_cnt)
    : QDialog(parent), ui(new Ui::M730DoutPinStatesDialog), m_async_dout_update(false)
{
    ui->setupUi(this);
    const int pins = qBound(0, ch_cnt, maxPins);
    // Columns run from the highest pin down: with ch_cnt 4, pin 3 labelled DO4 comes first and pin
    // 0, DO1, last.
    for (int i = 0; i < pins; ++i)
        addDoutPin(pins - 1 - i, tr("DO%1").arg(pins - i));
    connect(ui->hexValue, SIGNAL(editingFinished()), this, SLOT(onAsyncDoutHexChanged()));
    updateOutIndicators(value);
}

M730DoutPinStatesDialog::~M730DoutPinStatesDialog()
{
    delete ui;
}

unsigned M730DoutPinStatesDialog::currentValue() const
{
    return quint32(ui->hexValue->value());
}

void M730DoutPinStatesDialog::addDoutPin(int pin, QString name)
{
    auto *led = new QLedIndicator(this, ledSize);
    const int col = ui->asyncOutGrid->columnCount();
    ui->asyncOutGrid->addWidget(new QLabel(name, this), 0, col, Qt::AlignHCenter);
    ui->asyncOutGrid->addWidget(led, 1, col);
    connect(led, SIGNAL(toggled(bool)), this, SLOT(onAsyncDoutPinChanged()));
    m_asyncDoutStates.append(AsyncPinState(pin, led));
}

void M730DoutPinStatesDialog::updateOutIndicators(unsigned value)
{
    // setChecked emits toggled, which would otherwise rebuild the word from partly updated LEDs.
    m_async_dout_update = true;
    for (const AsyncPinState &st : qAsConst(m_asyncDoutStates))
        st.led->setChecked(value & pinBit(st.pin_num));
    ui->hexValue->setValue(int(value));
    m_async_dout_update = false;
}

void M730DoutPinStatesDialog::onAsyncDoutPinChanged()
{
    if (m_async_dout_update)
        return;
    // The pins alone make the word: bits above them are dropped.
    quint32 value = 0;
    for (const AsyncPinState &st : qAsConst(m_asyncDoutStates)) {
        // Example: four pins with the field at 0x1F; turning DO1 off gives 0x0E.
        if (st.led->isChecked())
            value |= pinBit(st.pin_num);
    }
    updateOutIndicators(value);
}

void M730DoutPinStatesDialog::onAsyncDoutHexChanged()
{
    if (m_async_dout_update)
        return;
    updateOutIndicators(currentValue());
}

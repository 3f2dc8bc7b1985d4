/*
 * Keeps a frequency in hertz while a spin box shows it divided by the chosen unit's multiplier. An
 * edit goes through onValueChanged(), which scales it back to hertz and emits valueChangedFromUi,
 * which is forwarded as valueChanged. setValue() and a unit change update the box with that slot
 * disconnected, so neither of them is reported as an edit. Only the unit choice is stored in
 * settings, under a group the caller names.
 */
#include "FreqConfigWidget.h"

#include "units/Units.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSettings>

namespace {
const char *const keyUnitMultCoef = "UnitMultCoef";
}

FreqConfigWidget::FreqConfigWidget(QWidget *parent)
    : QWidget(parent), m_freqEdit(new QDoubleSpinBox(this)), m_unitBox(new QComboBox(this))
{
    QHBoxLayout *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_freqEdit);
    layout->addWidget(m_unitBox);

    m_freqEdit->setDecimals(3);
    // A typed value counts once editing is finished, not at every key.
    m_freqEdit->setKeyboardTracking(false);

    for (const KvMeas::Unit *unit : {KvMeas::Units::Hz(), KvMeas::Units::KHz(), KvMeas::Units::MHz()})
        m_unitBox->addItem(unit->name(), unit->multipler());
    m_unitBox->setMaximumWidth(100);
    m_unitBox->setCurrentIndex(0);

    connect(m_unitBox, SIGNAL(currentIndexChanged(int)), this, SLOT(onUnitChanged(int)));
    connect(m_freqEdit, SIGNAL(valueChanged(double)), this, SLOT(onValueChanged(double)));
    connect(this, SIGNAL(valueChangedFromUi(double)), this, SIGNAL(valueChanged(double)));
    // The first call applies the default bounds of 0 to 100000 Hz to the box, scaled by the hertz
    // multiplier.
    onUnitChanged(0);
}

int FreqConfigWidget::unitMultCoef() const
{
    return qRound(m_unitBox->currentData().toDouble());
}

void FreqConfigWidget::loadUnitSettings(QSettings &set, QString group)
{
    set.beginGroup(group);
    bool ok = false;
    // A missing key falls back to 1; a value that is not an integer leaves ok false and keeps the
    // current unit.
    const int mult = set.value(QLatin1String(keyUnitMultCoef), 1).toInt(&ok);
    set.endGroup();
    if (ok)
        setUnitMultCoef(mult);
}

void FreqConfigWidget::saveUnitSettings(QSettings &set, QString group)
{
    set.beginGroup(group);
    set.setValue(QLatin1String(keyUnitMultCoef), unitMultCoef());
    set.endGroup();
}

void FreqConfigWidget::setValue(double val)
{
    // The comparison is exact, so setting the same value again emits nothing.
    if (val == m_val)
        return;
    disconnect(m_freqEdit, SIGNAL(valueChanged(double)), this, SLOT(onValueChanged(double)));
    m_val = val;
    // For example, 2500 Hz shown in kHz appears as 2.5.
    m_freqEdit->setValue(val / unitMultCoef());
    connect(m_freqEdit, SIGNAL(valueChanged(double)), this, SLOT(onValueChanged(double)));
    emit valueChanged(m_val);
}

void FreqConfigWidget::setReadOnly(bool ro)
{
    m_freqEdit->setReadOnly(ro);
    setUnitReadOnly(ro);
}

// The bounds are not guarded: a bound that clamps the shown value makes the
// clamped value the frequency of record, reported like an edit.
void FreqConfigWidget::setMaximum(double max)
{
    m_max = max;
    m_freqEdit->setMaximum(max / unitMultCoef());
}

void FreqConfigWidget::setMinimum(double min)
{
    m_min = min;
    m_freqEdit->setMinimum(min / unitMultCoef());
}

void FreqConfigWidget::setUnitReadOnly(bool ro)
{
    m_unitBox->setEnabled(!ro);
}

void FreqConfigWidget::setUnitMultCoef(int mult)
{
    for (int i = 0; i < m_unitBox->count(); ++i) {
        // A multiplier that matches no item leaves the unit as it is.
        if (qRound(m_unitBox->itemData(i).toDouble()) == mult) {
            m_unitBox->setCurrentIndex(i);
            return;
        }
    }
}

void FreqConfigWidget::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    // Return commits the value here and must not reach the dialog's default button.
    if (event->key() == Qt::Key_Return)
        event->accept();
}

void FreqConfigWidget::onUnitChanged(int index)
{
    Q_UNUSED(index)
    const int mult = unitMultCoef();
    disconnect(m_freqEdit, SIGNAL(valueChanged(double)), this, SLOT(onValueChanged(double)));
    m_freqEdit->setMaximum(m_max / mult);
    m_freqEdit->setMinimum(m_min / mult);
    m_freqEdit->setValue(m_val / mult);
    connect(m_freqEdit, SIGNAL(valueChanged(double)), this, SLOT(onValueChanged(double)));
    emit unitChanged(mult);
}

void FreqConfigWidget::onValueChanged(double shown)
{
    // For example, 2.5 shown in kHz becomes 2500 Hz.
    const double val = unitMultCoef() * shown;
    // When the shown number maps back to the hertz value already held, nothing is emitted.
    if (val == m_val)
        return;
    m_val = val;
    emit valueChangedFromUi(val);
}

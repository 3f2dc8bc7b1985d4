#include "QHexSpinBox.h"

#include <QKeyEvent>
#include <limits>

namespace {
const char *const hexPrefix = "0x";
}

QHexSpinBox::QHexSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setBitsWidth(16);
    setPrefix(QLatin1String(hexPrefix));
    setDisplayIntegerBase(16);
}

void QHexSpinBox::setBitsWidth(unsigned width)
{
    m_bits_width = width;
    m_max_val = width >= 32 ? std::numeric_limits<quint32>::max() : (quint32(1) << width) - 1;
    m_nibles = (width + 3) / 4;
    // Up to 30 bits the word fits the spin box's signed range as it is;
    // wider words use the whole range, negative values standing for the
    // patterns with the top bit set.
    if (width <= 30)
        setRange(0, int(m_max_val));
    else
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

QString QHexSpinBox::textFromValue(int value) const
{
    return QString::number(quint32(value), 16).rightJustified(int(m_nibles), QLatin1Char('0')).toUpper();
}

int QHexSpinBox::valueFromText(const QString &text) const
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String(hexPrefix)))
        digits.remove(0, 2);
    bool ok = false;
    const quint32 val = digits.toUInt(&ok, 16);
    return ok ? int(val) : 0;
}

QValidator::State QHexSpinBox::validate(QString &input, int &pos) const
{
    QString copy = input;
    if (copy.startsWith(QLatin1String(hexPrefix)))
        copy.remove(0, 2);
    const int untrimmed = copy.size();
    copy = copy.trimmed();
    pos = qMax(0, pos - (untrimmed - copy.size()));
    if (copy.isEmpty())
        return QValidator::Intermediate;

    input = QLatin1String(hexPrefix) + copy.toUpper();
    bool ok = false;
    const quint32 val = copy.toUInt(&ok, 16);
    if (!ok || val > m_max_val)
        return QValidator::Invalid;
    return QValidator::Acceptable;
}

void QHexSpinBox::keyPressEvent(QKeyEvent *event)
{
    QAbstractSpinBox::keyPressEvent(event);
    // Return commits the value here and must not reach the dialog's default button.
    if (event->key() == Qt::Key_Return)
        event->accept();
}

/*
 * Paints a checkable button as a bevelled round lamp and runs its blink cycle. paintEvent draws
 * three nested circles in a 1000-unit logical square: two shaded rims, then a lamp whose gradient
 * follows the checked state. blink() and blinkOff() share blinkProgr and defBlink: a blink asked
 * for while one runs is held, and starts once the lamp has been dark for a full interval.
 */
#include "QLedIndicator.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

QLedIndicator::QLedIndicator(QWidget *parent, int size)
    : QAbstractButton(parent), onColor1(0, 255, 0), offColor1(0, 28, 0), onColor2(0, 192, 0),
      offColor2(0, 128, 0), blinkInterval(200), blinkProgr(false), defBlink(false)
{
    // size only sets the minimum; paintEvent scales the drawing to whatever square fits.
    setMinimumSize(size, size);
    // Checkable, so isChecked() holds the lamp's on/off state that paintEvent reads and blink()
    // drives.
    setCheckable(true);
}

void QLedIndicator::resizeEvent(QResizeEvent *event)
{
    // A resize only needs a repaint, since the scale is worked out in each paintEvent.
    Q_UNUSED(event)
    update();
}

void QLedIndicator::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const qreal realSize = qMin(width(), height());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    // Draw in a logical square of scaledSize centred on the widget.
    painter.translate(width() / 2, height() / 2);
    // Example: a 22×40 widget gives realSize 22, so the 500-unit rim is drawn with an 11-pixel
    // radius.
    painter.scale(realSize / scaledSize, realSize / scaledSize);

    // Rings lit from opposite corners give the rim its bevel.
    QRadialGradient outer(QPointF(-500, -500), 1500, QPointF(-500, -500));
    outer.setColorAt(0, QColor(224, 224, 224));
    outer.setColorAt(1, QColor(28, 28, 28));
    painter.setBrush(outer);
    painter.drawEllipse(QPointF(0, 0), 500, 500);

    QRadialGradient inner(QPointF(500, 500), 1500, QPointF(500, 500));
    inner.setColorAt(0, QColor(224, 224, 224));
    inner.setColorAt(1, QColor(28, 28, 28));
    painter.setBrush(inner);
    painter.drawEllipse(QPointF(0, 0), 450, 450);

    // The lit gradient starts at the top-left and the dark one at the bottom-right.
    if (isChecked()) {
        QRadialGradient lamp(QPointF(-500, -500), 1500, QPointF(-500, -500));
        lamp.setColorAt(0, onColor1);
        lamp.setColorAt(1, onColor2);
        painter.setBrush(lamp);
    } else {
        QRadialGradient lamp(QPointF(500, 500), 1500, QPointF(500, 500));
        lamp.setColorAt(0, offColor1);
        lamp.setColorAt(1, offColor2);
        painter.setBrush(lamp);
    }
    // Radius 400 sits inside the rims of 500 and 450, so both rims stay visible.
    painter.drawEllipse(QPointF(0, 0), 400, 400);
}

void QLedIndicator::blink()
{
    // A call during a cycle only sets the flag, so any number of such calls yields just one extra
    // blink.
    if (blinkProgr) {
        defBlink = true;
        return;
    }
    blinkProgr = true;
    setChecked(true);
    QTimer::singleShot(blinkInterval, this, SLOT(blinkOff()));
}

void QLedIndicator::blinkOff()
{
    // The first call darkens the lamp and waits one more interval; the second call ends the cycle.
    if (isChecked()) {
        setChecked(false);
        QTimer::singleShot(blinkInterval, this, SLOT(blinkOff()));
        return;
    }
    // Cleared before blink() runs, so the deferred call starts a new cycle instead of being
    // deferred again.
    blinkProgr = false;
    if (defBlink) {
        defBlink = false;
        blink();
    }
}

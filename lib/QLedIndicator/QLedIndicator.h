/*
 * Declares the LED button: four colour properties for the lit and dark gradients, a blink interval
 * in milliseconds, and two flags that track a running blink and a deferred one.
 */
#ifndef QLEDINDICATOR_H
#define QLEDINDICATOR_H

#include <QAbstractButton>
#include <QColor>

// A round checkable button drawn as a light-emitting diode, lit while
// checked. blink() lights it for one interval and darkens it for one more.
class QLedIndicator : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor onColor1 READ getOnColor1 WRITE setOnColor1)
    Q_PROPERTY(QColor onColor2 READ getOnColor2 WRITE setOnColor2)
    Q_PROPERTY(QColor offColor1 READ getOffColor1 WRITE setOffColor1)
    Q_PROPERTY(QColor offColor2 READ getOffColor2 WRITE setOffColor2)
public:
    // paintEvent maps this length onto the widget's shorter side; the radii 500, 450 and 400 are
    // in these units.
    static constexpr double scaledSize = 1000.0;

    explicit QLedIndicator(QWidget *parent = nullptr, int size = 22);

    QColor getOnColor1() const { return onColor1; }
    QColor getOffColor1() const { return offColor1; }
    QColor getOnColor2() const { return onColor2; }
    QColor getOffColor2() const { return offColor2; }

public slots:
    // The colour setters only store the value and request no repaint, so a change shows at the
    // next paint.
    void setOnColor1(QColor color) { onColor1 = color; }
    void setOffColor1(QColor color) { offColor1 = color; }
    void setOnColor2(QColor color) { onColor2 = color; }
    void setOffColor2(QColor color) { offColor2 = color; }
    // Affects only timers started later; a blinkOff already queued keeps its old delay.
    void setBlinkInterval(int ms) { blinkInterval = ms; }
    void blink();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void blinkOff();

private:
    QColor onColor1;
    QColor offColor1;
    QColor onColor2;
    QColor offColor2;
    int blinkInterval;
    // True from blink() until the dark half of the cycle ends.
    bool blinkProgr;
    // A single flag, so at most one deferred blink is kept.
    bool defBlink;
};

#endif

#ifndef SPINBOXNOWHEEL_H
#define SPINBOXNOWHEEL_H

#include <QSpinBox>

// A QSpinBox for table cells: the mouse wheel scrolls the table instead of
// changing the cell's value.
class SpinBoxNoWheel : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinBoxNoWheel(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

#endif

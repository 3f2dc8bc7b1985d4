#include "SpinBoxNoWheel.h"

#include <QWheelEvent>

SpinBoxNoWheel::SpinBoxNoWheel(QWidget *parent) : QSpinBox(parent) {}

void SpinBoxNoWheel::wheelEvent(QWheelEvent *event)
{
    // Ignored, so it goes on to the table, which scrolls.
    event->ignore();
}

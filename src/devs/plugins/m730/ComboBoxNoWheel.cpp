#include "ComboBoxNoWheel.h"

#include <QWheelEvent>

ComboBoxNoWheel::ComboBoxNoWheel(QWidget *parent) : QComboBox(parent) {}

void ComboBoxNoWheel::wheelEvent(QWheelEvent *event)
{
    // Ignored, so it goes on to the table, which scrolls.
    event->ignore();
}

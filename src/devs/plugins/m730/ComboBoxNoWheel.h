#ifndef COMBOBOXNOWHEEL_H
#define COMBOBOXNOWHEEL_H

#include <QComboBox>

// A QComboBox for table cells: the mouse wheel scrolls the table instead of
// changing the cell's value.
class ComboBoxNoWheel : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBoxNoWheel(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

#endif

#ifndef M730DOUTPINSTATESDIALOG_H
#define M730DOUTPINSTATESDIALOG_H

#include <QDialog>
#include <QList>

class QLedIndicator;

namespace Ui {
class M730DoutPinStatesDialog;
}

// Edits a digital output word bit by bit: one LED per output pin, the
// highest pin on the left, beside a hexadecimal field holding the whole word.
// Each shows the other's changes; the field's once its editing finishes.
class M730DoutPinStatesDialog : public QDialog {
    Q_OBJECT
public:
    M730DoutPinStatesDialog(QWidget *parent, unsigned value, int ch_cnt);
    ~M730DoutPinStatesDialog() override;

    unsigned currentValue() const;

public slots:
    void updateOutIndicators(unsigned value);
    void onAsyncDoutPinChanged();
    void onAsyncDoutHexChanged();

private:
    struct AsyncPinState {
        AsyncPinState(int pin, QLedIndicator *ledIndicator) : pin_num(pin), led(ledIndicator) {}
        int pin_num;
        QLedIndicator *led;
    };

    void addDoutPin(int pin, QString name);

    Ui::M730DoutPinStatesDialog *ui;
    QList<AsyncPinState> m_asyncDoutStates;
    // Set while the dialog itself updates the LEDs and the field.
    bool m_async_dout_update;
};

#endif

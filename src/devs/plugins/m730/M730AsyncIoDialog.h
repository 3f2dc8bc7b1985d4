#ifndef M730ASYNCIODIALOG_H
#define M730ASYNCIODIALOG_H

#include "Error.h"

#include <QDialog>
#include <QList>
#include <QSharedPointer>

class QDoubleSpinBox;
class QEvent;
class QLabel;
class QLedIndicator;
class QPushButton;

namespace Ui {
class M730AsyncIoDialog;
}

namespace KvMeas {
class m730;
}

// Asynchronous I/O of one module, outside any run: writes the digital output
// word, reads the digital inputs, sets DAC values that generation does not
// use and switches the R36 relay. Nothing reaches the module before the user
// presses one of the output buttons.
class M730AsyncIoDialog : public QDialog {
    Q_OBJECT
public:
    M730AsyncIoDialog(QWidget *parent, QSharedPointer<KvMeas::m730> dev);
    ~M730AsyncIoDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void asyncOut();
    void asyncIn();
    void asyncOutHexChanged();
    void asyncOutPinChanged();
    void asyncOutDacPressed();
    void relayPressed();

private:
    // One digital line: its bit in the word, its LED and its name label.
    struct AsyncPinState {
        int pin_num;
        QLedIndicator *led;
        QLabel *name;
    };
    struct AsyncDacState {
        int dac_ch;
        QPushButton *btn;
        QDoubleSpinBox *valBox;
    };

    void addOutPin(int bit);
    void addInPin(int bit);
    AsyncPinState addPin(int bit, int nameRow, int ledRow);
    void addDac(int ch);
    void updateOutIndicators(unsigned val);
    bool isR36() const;
    QString outPinName(int bit) const;
    QString inPinName(int bit) const;
    QString dacButtonText(int ch) const;
    QString dacSuffix(int ch) const;
    // The texts set in code, in the language in force.
    void retranslateCodeTexts();
    void showError(const QString &title, const QString &operation, const KvMeas::Error &err);

    QSharedPointer<KvMeas::m730> m_dev;
    QList<AsyncPinState> m_outStates;
    QList<AsyncPinState> m_inStates;
    QList<AsyncDacState> m_dacStates;
    Ui::M730AsyncIoDialog *ui;
    QPushButton *m_relayBtn = nullptr;
    quint32 m_last_out_val = 0;
    bool m_out_async_update = false;
};

#endif

#ifndef QHEXSPINBOX_H
#define QHEXSPINBOX_H

#include <QSpinBox>

// An integer spin box for register words: shows and takes its value in
// hexadecimal behind the prefix "0x". The value is held as a signed integer
// and read as the unsigned bit pattern of the word.
class QHexSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit QHexSpinBox(QWidget *parent = nullptr);

    void setBitsWidth(unsigned width);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    quint32 m_max_val = 0xFFFF;
    quint32 m_bits_width = 16;
    quint32 m_nibles = 4;
};

#endif

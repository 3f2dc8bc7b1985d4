#ifndef FREQCONFIGWIDGET_H
#define FREQCONFIGWIDGET_H

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QSettings;

// A frequency editor: a value in the chosen unit (Hz, KHz, MHz) beside the
// unit box. The frequency of record is kept in hertz and changes only by
// setValue() or by an edit; a unit change or the three shown decimals never
// alter it.
class FreqConfigWidget : public QWidget {
    Q_OBJECT
public:
    explicit FreqConfigWidget(QWidget *parent = nullptr);

    double value() const { return m_val; }
    int unitMultCoef() const;

    void loadUnitSettings(QSettings &set, QString group);
    void saveUnitSettings(QSettings &set, QString group);

public slots:
    void setValue(double val);
    void setReadOnly(bool ro);
    void setMaximum(double max);
    void setMinimum(double min);
    void setUnitReadOnly(bool ro);
    void setUnitMultCoef(int mult);

signals:
    void valueChanged(double val);
    void valueChangedFromUi(double val);
    void unitChanged(int mult);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onUnitChanged(int index);
    void onValueChanged(double shown);

private:
    QDoubleSpinBox *m_freqEdit;
    QComboBox *m_unitBox;
    double m_val = 0;
    double m_max = 100000;
    double m_min = 0;
};

#endif

#ifndef DACSIGNALPARAMUI_H
#define DACSIGNALPARAMUI_H

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include "ifaces/out/DacSignals/DacSignal.h"

class QDoubleSpinBox;
class QFormLayout;

namespace KvMeas {
class DevOutInfo;
}

// The editor of one DAC signal kind: builds its parameter rows into the
// signal dialog's form, shows the values of a signal of its kind and makes a
// new signal from the rows. Its rows exist only while it is the dialog's
// current editor.
class DacSignalParamUi : public QObject {
    Q_OBJECT
public:
    // The smallest frequency a row admits: the periodic signals need a
    // frequency above zero, and this is the smallest step at 3 decimals.
    static constexpr double freqMin = 0.001;

    virtual QString showName() const = 0;
    virtual QString typeName() const = 0;
    virtual void createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout) = 0;
    virtual void freeUi() = 0;
    virtual void setSignal(QSharedPointer<KvMeas::DacSignal> sig);
    virtual QSharedPointer<KvMeas::DacSignal> createSignal() = 0;

protected:
    // The handed-over signal as the editor's own kind; null when there is none.
    template <typename SigClass>
    QSharedPointer<SigClass> curSignal() const
    {
        return m_curSignal.dynamicCast<SigClass>();
    }

    // Appends a labelled row; the value is set after the range, so it shows clamped.
    static QDoubleSpinBox *addRow(QFormLayout *lout, const QString &label, double min, double max,
                                  int decimals, const QString &suffix, double value);
    // The frequency row of a periodic signal: a tenth of the highest
    // generation frequency unless a signal gives the value.
    static QDoubleSpinBox *addFreqRow(QFormLayout *lout, const QString &label, const KvMeas::DevOutInfo *info,
                                      const KvMeas::DacSignal *sig);
    // " " and the unit name of the DAC channel.
    static QString dacSuffix(const KvMeas::DevOutInfo *info, int ch);

    QSharedPointer<KvMeas::DacSignal> m_curSignal;
};

#endif

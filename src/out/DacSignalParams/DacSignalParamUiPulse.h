/*
 * A DacSignalParamUi for the pulse signal that holds pointers to four spin boxes, all null at
 * first, for its own createUi and createSignal to fill and read; freeUi does nothing.
 */
#ifndef DACSIGNALPARAMUIPULSE_H
#define DACSIGNALPARAMUIPULSE_H

#include "DacSignalParamUi.h"

class DacSignalParamUiPulse : public DacSignalParamUi {
    Q_OBJECT
public:
    QString showName() const override;
    QString typeName() const override;
    void createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout) override;
    void freeUi() override {}
    QSharedPointer<KvMeas::DacSignal> createSignal() override;

private:
    QDoubleSpinBox *m_freqBox = nullptr;
    QDoubleSpinBox *m_dutyBox = nullptr;
    QDoubleSpinBox *m_pulseAmpBox = nullptr;
    QDoubleSpinBox *m_pauseAmpBox = nullptr;
};

#endif

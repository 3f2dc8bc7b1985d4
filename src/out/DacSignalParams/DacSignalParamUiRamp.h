/*
 * A DacSignalParamUi for the ramp signal. createUi sets the three box pointers, which start null,
 * and createSignal dereferences them, so createSignal needs createUi first; freeUi does nothing.
 */
#ifndef DACSIGNALPARAMUIRAMP_H
#define DACSIGNALPARAMUIRAMP_H

#include "DacSignalParamUi.h"

class DacSignalParamUiRamp : public DacSignalParamUi {
    Q_OBJECT
public:
    QString showName() const override;
    QString typeName() const override;
    void createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout) override;
    void freeUi() override {}
    QSharedPointer<KvMeas::DacSignal> createSignal() override;

private:
    QDoubleSpinBox *m_freqBox = nullptr;
    QDoubleSpinBox *m_initialAmpBox = nullptr;
    QDoubleSpinBox *m_endAmpBox = nullptr;
};

#endif

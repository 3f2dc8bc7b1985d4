/*
 * A DacSignalParamUi for the sine signal. createUi sets the four box pointers, which start null,
 * and createSignal dereferences them, so createSignal needs createUi first; freeUi does nothing.
 */
#ifndef DACSIGNALPARAMUISIN_H
#define DACSIGNALPARAMUISIN_H

#include "DacSignalParamUi.h"

class DacSignalParamUiSin : public DacSignalParamUi {
    Q_OBJECT
public:
    QString showName() const override;
    QString typeName() const override;
    void createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout) override;
    void freeUi() override {}
    QSharedPointer<KvMeas::DacSignal> createSignal() override;

private:
    QDoubleSpinBox *m_freqBox = nullptr;
    QDoubleSpinBox *m_ampBox = nullptr;
    QDoubleSpinBox *m_offsBox = nullptr;
    QDoubleSpinBox *m_phaBox = nullptr;
};

#endif

/*
 * Declares the constant-signal editor; freeUi does nothing because the dialog deletes the editor's
 * rows, and so its box, itself.
 */
#ifndef DACSIGNALPARAMUICONST_H
#define DACSIGNALPARAMUICONST_H

#include "DacSignalParamUi.h"

class DacSignalParamUiConst : public DacSignalParamUi {
    Q_OBJECT
public:
    QString showName() const override;
    QString typeName() const override;
    void createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout) override;
    void freeUi() override {}
    QSharedPointer<KvMeas::DacSignal> createSignal() override;

private:
    /* Set anew by each createUi. */
    QDoubleSpinBox *m_val = nullptr;
};

#endif

#ifndef DACSIGNALDIALOG_H
#define DACSIGNALDIALOG_H

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include "ifaces/out/DacSignals/DacSignal.h"

namespace Ui {
class DacSignalDialog;
}

namespace KvMeas {
class DevOutInfo;
class DevOutSyncConfig;
}

class DacSignalParamUi;

// Edits the signal and, where the device type has presets, the preset of one
// DAC channel. Only an accepted dialog writes into the configuration; the
// channel's enable flag is left to the caller.
class DacSignalDialog : public QDialog {
    Q_OBJECT
public:
    DacSignalDialog(QWidget *parent, const KvMeas::DevOutInfo *info, KvMeas::DevOutSyncConfig *cfg, int ch);
    ~DacSignalDialog() override;

public slots:
    void accept() override;
    void setUiByIdx(int idx);
    void updatePresetValState();

private:
    void removeRow(int row);
    QSharedPointer<KvMeas::DacSignal> getSignal() const;

    int m_const_item_cnt = 0;
    Ui::DacSignalDialog *ui;
    QList<DacSignalParamUi *> m_sigUi;
    KvMeas::DevOutSyncConfig *m_cfg;
    const KvMeas::DevOutInfo *m_info;
    int m_ch;
    DacSignalParamUi *m_curSigUi = nullptr;
    QSharedPointer<KvMeas::DacSignal> m_curSignal;
};

#endif

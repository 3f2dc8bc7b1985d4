#ifndef OUTSIGNALCONFIGCTL_H
#define OUTSIGNALCONFIGCTL_H

#include <QList>
#include <QObject>
#include <QSharedPointer>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace KvMeas {
class DevOutInfo;
class DevOutSyncConfig;
}

// Binds the DAC channels' enable boxes and signal texts of a configuration
// form to an output configuration. The configuration is the only state: the
// widgets are refreshed from it after every change. A click into a channel's
// text, or ticking a channel that has no signal yet, opens the signal dialog;
// a channel is never enabled without a signal through these widgets.
//
// Box and edit i stand for DAC channel i. Widgets beyond the configuration's
// channel count are disabled. With change_enabled false every bound widget is
// disabled and the configuration is never changed.
class OutSignalConfigCtl : private QObject {
    Q_OBJECT
public:
    // parent: the configuration dialog, which owns the controller and is the
    // parent of every signal dialog it opens.
    OutSignalConfigCtl(QWidget *parent, QSharedPointer<KvMeas::DevOutSyncConfig> cfg, const KvMeas::DevOutInfo *info,
                       QList<QCheckBox *> chEnBoxList, QList<QLineEdit *> chSigEditList, bool change_enabled);

    bool eventFilter(QObject *obj, QEvent *event) override;

private slots:
    void onEnabledChanged(int state);
    void onTextChanged();

private:
    void showSigText(int ch);
    bool execSignalDialog(int ch);

    int m_dacChCnt;
    QWidget *m_parentWgt;
    QSharedPointer<KvMeas::DevOutSyncConfig> m_cfg;
    const KvMeas::DevOutInfo *m_info;
    QList<QCheckBox *> m_chEnBoxList;
    QList<QLineEdit *> m_chSigEditList;
};

#endif

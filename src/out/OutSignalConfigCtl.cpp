/*
 * Implements the channel controller. The constructor sets each bound box and text from the
 * configuration and wires only the channels that have both widgets and a DAC channel. Mouse
 * presses on a text reach the signal dialog through eventFilter, and tick changes go through
 * onEnabledChanged. Both paths then read the widgets back from the configuration with showSigText
 * and setCheckState.
 */
#include "OutSignalConfigCtl.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include "DacSignalParams/DacSignalDialog.h"
#include "ifaces/out/DevOutSyncConfig.h"
#include "ifaces/out/OutSignalFabric.h"

OutSignalConfigCtl::OutSignalConfigCtl(QWidget *parent, QSharedPointer<KvMeas::DevOutSyncConfig> cfg,
                                       const KvMeas::DevOutInfo *info, QList<QCheckBox *> chEnBoxList,
                                       QList<QLineEdit *> chSigEditList, bool change_enabled)
    : QObject(parent), m_parentWgt(parent), m_cfg(cfg), m_info(info), m_chEnBoxList(chEnBoxList),
      m_chSigEditList(chSigEditList)
{
    // For example, with four boxes, four edits and two DAC channels this gives 2, and boxes 2 and
    // 3 are disabled below.
    m_dacChCnt = qMin(qMin(m_chEnBoxList.size(), m_chSigEditList.size()), m_cfg->outSyncDacChannelsCount());

    for (int ch = 0; ch < m_chEnBoxList.size(); ++ch) {
        QCheckBox *box = m_chEnBoxList.at(ch);
        // The box and edit lists may differ in length, so in the else branch the edit index is
        // checked against its own list.
        if (ch < m_dacChCnt) {
            QLineEdit *edit = m_chSigEditList.at(ch);
            // Ticked before the connections, so building never opens a dialog.
            box->setChecked(m_cfg->outSyncDacChEnabled(ch));
            showSigText(ch);
            // The text can only change through showSigText, never by typing.
            edit->setReadOnly(true);
            if (change_enabled) {
                edit->installEventFilter(this);
                // These connections and the filter are made only when changes are allowed, so a
                // disabled form never reaches the dialog or onEnabledChanged.
                connect(box, SIGNAL(stateChanged(int)), this, SLOT(onEnabledChanged(int)));
                connect(edit, SIGNAL(textChanged(QString)), this, SLOT(onTextChanged()));
            } else {
                box->setEnabled(false);
                edit->setEnabled(false);
            }
        } else {
            box->setEnabled(false);
            if (ch < m_chSigEditList.size())
                m_chSigEditList.at(ch)->setEnabled(false);
        }
    }
}

void OutSignalConfigCtl::showSigText(int ch)
{
    QLineEdit *edit = m_chSigEditList.at(ch);
    // A channel with no signal shows an empty text.
    const QSharedPointer<KvMeas::DacSignal> sig = m_cfg->outSyncDacSignal(ch);
    if (!sig) {
        edit->setText(QString());
        return;
    }
    edit->setText(KvMeas::OutSignalFabric::instance()->createSignalDescription(sig));
    // A description is longer than the edit: show its beginning.
    edit->setCursorPosition(0);
}

void OutSignalConfigCtl::onTextChanged()
{
    if (auto *edit = qobject_cast<QLineEdit *>(sender()))
        edit->setCursorPosition(0);
}

bool OutSignalConfigCtl::execSignalDialog(int ch)
{
    // The dialog is handed the configuration itself; this returns only whether it was accepted,
    // and callers reread the configuration afterwards.
    DacSignalDialog dlg(m_parentWgt, m_info, m_cfg.data(), ch);
    return dlg.exec() == QDialog::Accepted;
}

bool OutSignalConfigCtl::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *edit = qobject_cast<QLineEdit *>(obj)) {
            // Restricting the search to the first m_dacChCnt edits means an edit outside the bound
            // channels yields -1 and opens nothing.
            const int ch = m_chSigEditList.mid(0, m_dacChCnt).indexOf(edit);
            if (ch >= 0 && execSignalDialog(ch))
                showSigText(ch);
        }
    }
    // The press still reaches the edit.
    return false;
}

void OutSignalConfigCtl::onEnabledChanged(int state)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    // A sender that is not one of the bound boxes, or is null, gives -1 and the slot returns.
    const int ch = m_chEnBoxList.mid(0, m_dacChCnt).indexOf(box);
    if (ch < 0)
        return;

    if (state == Qt::Checked) {
        // A channel that already has a signal is enabled without asking for one.
        if (m_cfg->outSyncDacSignal(ch)) {
            m_cfg->outSyncDacChEnable(ch, true);
        } else if (execSignalDialog(ch)) {
            m_cfg->outSyncDacChEnable(ch, true);
            showSigText(ch);
        }
    } else {
        // Unticking only disables the channel and opens no dialog.
        m_cfg->outSyncDacChEnable(ch, false);
    }
    // A cancelled dialog leaves the box unticked; setting it back re-enters
    // this slot unticked, which changes nothing.
    box->setCheckState(m_cfg->outSyncDacChEnabled(ch) ? Qt::Checked : Qt::Unchecked);
}

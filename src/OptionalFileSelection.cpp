/*
 * Opens a file dialog when the read-only path field is clicked, or when the box is checked while
 * the field is empty, and puts the chosen file into the field. When the derived class gives a
 * settings key, the last choice is stored under it and offered as the dialog's start.
 */
#include "OptionalFileSelection.h"

#include "AppSettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>

OptionalFileSelection::OptionalFileSelection(QWidget *parent, QCheckBox *enBox, QLineEdit *edt,
                                             bool change_enabled)
    : QObject(parent), m_parentWgt(parent), m_enBox(enBox), m_edt(edt)
{
    m_edt->setReadOnly(true);
    if (change_enabled) {
        // Clicks on the read-only field reach eventFilter only through this filter.
        m_edt->installEventFilter(this);
        connect(m_enBox, SIGNAL(stateChanged(int)), this, SLOT(onEnabledChanged(int)));
    } else {
        m_enBox->setEnabled(false);
    }
}

bool OptionalFileSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLineEdit *>(watched))
        startFileSelection();
    // The press is never consumed, so the field still handles it as usual.
    return false;
}

void OptionalFileSelection::onEnabledChanged(int state)
{
    // Checking a box whose field already holds a path keeps that path, and unchecking opens
    // nothing.
    if (qobject_cast<QCheckBox *>(sender()) && state == Qt::Checked && m_edt->text().isEmpty())
        startFileSelection();
}

void OptionalFileSelection::startFileSelection()
{
    KvMeas::AppSettings set;
    const QString key = fileLastdirSettingsEntry();
    const QString start = key.isEmpty() ? QString() : set.value(key).toString();
    const QString file = QFileDialog::getOpenFileName(m_parentWgt, fileDlgCaption(), start, fileDlgFilters());
    // A cancelled dialog leaves both the field and the stored file unchanged.
    if (file.isEmpty())
        return;
    m_edt->setText(file);
    if (!key.isEmpty())
        set.setValue(key, file);
}

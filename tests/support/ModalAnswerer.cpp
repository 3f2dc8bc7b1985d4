/*
 * Answers modal message boxes and file dialogs from a 10 ms timer. Each poll looks at the active
 * modal widget, records what it showed in m_seen, and then answers it. A message box gets a queued
 * button or a fallback. A file dialog gets a queued name or is cancelled.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest>

namespace KvTest {

ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
    // Makes QFileDialog's static functions build widget dialogs, which the qobject_cast in poll()
    // can find.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    // The timer also fires inside the nested event loop of a dialog's exec(), which is how a
    // blocking QMessageBox::question() gets its answer.
    m_timer.start(10);
}

bool ModalAnswerer::waitForCount(int n, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // qWait() processes events, so polls keep running while this waits.
    while (m_seen.size() < n && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return m_seen.size() >= n;
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;

    const bool answerable = qobject_cast<QMessageBox *>(modal) || qobject_cast<QFileDialog *>(modal);
    // The test's hold and inspector hooks apply only to the two kinds this class answers.
    if (answerable && m_answerWhen && !m_answerWhen(modal))
        return;
    if (answerable && m_inspector)
        m_inspector(modal);

    if (QMessageBox *box = qobject_cast<QMessageBox *>(modal)) {
        ModalSeen seen;
        seen.kind = ModalSeen::MessageBox;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.textFormat = box->textFormat();
        seen.icon = box->icon();
        QAbstractButton *button = nullptr;
        // A queued button is used up even when the box lacks it. For example, a queued No on a box
        // with only Ok makes button() return null, so Ok is pressed and the No is gone.
        if (!m_buttons.isEmpty())
            button = box->button(m_buttons.dequeue());
        if (!button)
            button = box->defaultButton();
        if (!button)
            button = box->escapeButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        // The answer stays empty only when the box has no buttons, and then it is rejected.
        seen.answer = button ? button->text() : QString();
        m_seen.append(seen);
        if (button)
            button->click();
        else
            box->reject();
        return;
    }

    if (QFileDialog *dlg = qobject_cast<QFileDialog *>(modal)) {
        ModalSeen seen;
        seen.kind = ModalSeen::FileDialog;
        seen.title = dlg->windowTitle();
        seen.directory = dlg->directory().absolutePath();
        seen.nameFilters = dlg->nameFilters();
        seen.saveDialog = dlg->acceptMode() == QFileDialog::AcceptSave;
        // An empty queue, or a queued empty name, cancels the dialog, and getSaveFileName() then
        // returns an empty string.
        const QString file = m_files.isEmpty() ? QString() : m_files.dequeue();
        seen.answer = file;
        m_seen.append(seen);
        if (file.isEmpty()) {
            dlg->reject();
        } else {
            // The name goes straight into the name field and any selection
            // in the views is dropped: selectFile() leaves the field alone
            // while it has focus, and a selected item would win over it.
            // done() rather than accept(): the test decides the name, the
            // dialog's own checks (existence, overwrite prompt) are not under test.
            dlg->selectFile(file);
            if (QLineEdit *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(file);
            // Clears the selection in every view, list and tree alike.
            const QList<QAbstractItemView *> views = dlg->findChildren<QAbstractItemView *>();
            for (QAbstractItemView *view : views) {
                if (view->selectionModel())
                    view->selectionModel()->clearSelection();
            }
            // QDialog::done() is called through the base type, where it is public.
            static_cast<QDialog *>(dlg)->done(QDialog::Accepted);
        }
    }
}

} // namespace KvTest

#ifndef KVTEST_MODALDIALOGDRIVER_H
#define KVTEST_MODALDIALOGDRIVER_H

#include <QApplication>
#include <QDialog>
#include <QQueue>
#include <QTimer>
#include <functional>

namespace KvTest {

// While it lives, drives every modal dialog of class Dialog that comes up
// (found through QApplication::activeModalWidget()): runs the next queued
// action on it, which ends it with accept() or reject(), or rejects it when
// no action is queued, so an unexpected dialog never hangs a test. Counts
// the dialogs it has seen.
template <class Dialog>
class ModalDialogDriver {
public:
    using Action = std::function<void(Dialog *)>;

    ModalDialogDriver()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { poll(); });
        m_timer.start();
    }

    void queue(const Action &act) { m_actions.enqueue(act); }
    void queueAccept() { queue([](Dialog *dlg) { dlg->accept(); }); }
    void queueReject() { queue([](Dialog *dlg) { dlg->reject(); }); }
    int count() const { return m_count; }

private:
    void poll()
    {
        auto *dlg = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        ++m_count;
        if (m_actions.isEmpty())
            dlg->reject();
        else
            m_actions.dequeue()(dlg);
    }

    QTimer m_timer;
    QQueue<Action> m_actions;
    int m_count = 0;
};

} // namespace KvTest

#endif

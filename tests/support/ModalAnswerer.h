#ifndef KVTEST_MODALANSWERER_H
#define KVTEST_MODALANSWERER_H

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace KvTest {

// What a modal message box or file dialog looked like when it was answered.
struct ModalSeen {
    enum Kind { MessageBox, FileDialog };
    Kind kind = MessageBox;
    QString title;
    QString text;                      // message box text
    Qt::TextFormat textFormat = Qt::AutoText; // how the message box reads its text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString directory;                 // file dialog start directory
    QStringList nameFilters;           // file dialog filters
    bool saveDialog = false;           // file dialog in save mode
    QString answer;                    // button text pressed, or file chosen ("" when cancelled)
};

// While it lives, answers every modal QMessageBox and QFileDialog that comes
// up (found through QApplication::activeModalWidget()) and records it.
// Message boxes get the queued button, else their default (or escape)
// button; file dialogs get the queued file name, else they are cancelled.
// Other modal dialogs are left alone for the test to drive.
//
// Tests must run with Qt::AA_DontUseNativeDialogs (the constructor sets it),
// so that file dialogs are real QFileDialog widgets.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    explicit ModalAnswerer(QObject *parent = nullptr);

    void queueButton(QMessageBox::StandardButton button) { m_buttons.enqueue(button); }
    // An empty name cancels the dialog.
    void queueFile(const QString &file) { m_files.enqueue(file); }

    // Called with each message box or file dialog just before it is
    // answered, to look at the application's state while it is up.
    void setInspector(std::function<void(QWidget *)> inspector) { m_inspector = std::move(inspector); }

    // Holds each message box or file dialog until `ready` returns true for
    // it, asked at every poll: to answer slowly, once something the test
    // waits for has happened while the box is up.
    void setAnswerWhen(std::function<bool(QWidget *)> ready) { m_answerWhen = std::move(ready); }

    QList<ModalSeen> seen() const { return m_seen; }
    int count() const { return m_seen.size(); }
    const ModalSeen &last() const { return m_seen.last(); }
    void clear() { m_seen.clear(); }
    // Runs the event loop until count() reaches n or the time runs out.
    bool waitForCount(int n, int timeoutMs = 60000);

private slots:
    void poll();

private:
    QTimer m_timer;
    QQueue<QMessageBox::StandardButton> m_buttons;
    QQueue<QString> m_files;
    QList<ModalSeen> m_seen;
    std::function<void(QWidget *)> m_inspector;
    std::function<bool(QWidget *)> m_answerWhen;
};

} // namespace KvTest

#endif

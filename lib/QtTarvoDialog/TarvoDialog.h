#ifndef TARVODIALOG_H
#define TARVODIALOG_H

#include "TarvoLineReader.h"

#include <QDialog>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace Ui {
class TarvoDialog;
}

// Runs the firmware loader "tarvo" with the given arguments once the dialog
// is shown, and follows its output: the current stage, the progress of the
// firmware writing, a box per error the loader reports and, on request, the
// raw output. OK is enabled once the loader has ended.
class TarvoDialog : public QDialog {
    Q_OBJECT
public:
    // Progress bar range of the firmware writing stage, in percent.
    static constexpr int firm_write_start_perc = 5;
    static constexpr int firm_write_end_perc = 90;

    // `finishWaitTime` (ms): how long after a successful end the module is
    // given to start before completion is shown.
    TarvoDialog(QWidget *parent, QStringList args, unsigned finishWaitTime);
    ~TarvoDialog() override;

    // While the loader runs, closing asks first: stopping it mid-write can
    // leave the module without a working firmware.
    void done(int r) override;

    // The loader ended with exit code 0 and reported no error.
    bool succeeded() const { return m_succeeded; }

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onProcFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcDataReady();
    void onError(QProcess::ProcessError error);
    void on_btnDetails_clicked();
    void onFinishWaitElapsed();
    void showPendingErrors();

private:
    void setOutTextVisible(bool visible);
    void handleLine(const TarvoLineReader::Line &line, QStringList &shown);
    void appendOutput(const QStringList &lines);
    void queueError(const QString &text);
    bool loaderRunning() const;
    // The loader has ended (or never started): OK closes the dialog.
    void setEnded();

    Ui::TarvoDialog *ui;
    QProcess *m_tarvoProcess;
    bool m_started;
    QStringList m_args;
    quint32 m_finishWaitTime;

    TarvoLineReader m_reader;
    bool m_outVisible = false;
    // An error the loader reported makes its end a failure.
    bool m_errorReported = false;
    bool m_stopping = false;
    bool m_ended = false;
    bool m_succeeded = false;
    QTimer m_finishWait;
    // Boxes are shown from the event loop, one at a time, never from inside
    // the reading or a QProcess signal.
    QStringList m_pendingErrors;
    bool m_errorsScheduled = false;
    bool m_showingErrors = false;
};

#endif

#include "TarvoDialog.h"
#include "ui_TarvoDialog.h"

#include "TarvoOutRecord.h"

#include <QLayout>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <climits>

namespace {

// Bounds on what a loader that floods its output can make the dialog hold:
// the output text (a normal run writes a few kilobytes) and the error boxes
// still to be shown.
const int maxOutputChars = 1 << 20;
const int maxPendingErrors = 16;
const int doneWaitPerc = 95;
const int donePerc = 100;
const int stopWaitMs = 5000;

} // namespace

TarvoDialog::TarvoDialog(QWidget *parent, QStringList args, unsigned finishWaitTime)
    : QDialog(parent), ui(new Ui::TarvoDialog), m_tarvoProcess(nullptr), m_started(false),
      m_finishWaitTime(finishWaitTime)
{
    ui->setupUi(this);
    setOutTextVisible(false);
    m_args = QStringList{QStringLiteral("--output-fmt=dsv")} + args;

    m_tarvoProcess = new QProcess(this);
    connect(m_tarvoProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &TarvoDialog::onProcFinished);
    connect(m_tarvoProcess, &QProcess::readyReadStandardOutput, this, &TarvoDialog::onProcDataReady);
    connect(m_tarvoProcess, &QProcess::errorOccurred, this, &TarvoDialog::onError);

    m_finishWait.setSingleShot(true);
    connect(&m_finishWait, &QTimer::timeout, this, &TarvoDialog::onFinishWaitElapsed);
}

TarvoDialog::~TarvoDialog()
{
    // Nothing may reach the half-destroyed dialog while the process goes.
    m_tarvoProcess->disconnect(this);
    if (loaderRunning()) {
        m_tarvoProcess->kill();
        m_tarvoProcess->waitForFinished(stopWaitMs);
    }
    delete ui;
}

bool TarvoDialog::loaderRunning() const
{
    return m_tarvoProcess->state() != QProcess::NotRunning;
}

void TarvoDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Standard error is not read: discarded, it cannot pile up in memory.
    m_tarvoProcess->setStandardErrorFile(QProcess::nullDevice());
    m_tarvoProcess->start(QStringLiteral("tarvo"), m_args, QIODevice::ReadWrite);
    // A loader that asks for input gets end of file instead of waiting forever.
    m_tarvoProcess->closeWriteChannel();
}

void TarvoDialog::done(int r)
{
    if (!m_stopping && loaderRunning()) {
        QMessageBox box(QMessageBox::Warning, tr("Firmware update"),
                        tr("The firmware update is still running. Stopping it now may leave the device unusable "
                           "until it is updated again. Stop it?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return;
        if (loaderRunning()) {
            m_stopping = true;
            m_tarvoProcess->kill();
            m_tarvoProcess->waitForFinished(stopWaitMs);
        }
        // The loader ended while the question was open: nothing was stopped,
        // and the dialog goes on to show its own result.
        if (!m_stopping)
            return;
    } else if (m_finishWait.isActive()) {
        // The module is starting its new firmware; completion follows shortly.
        return;
    }
    QDialog::done(r);
}

void TarvoDialog::onProcDataReady()
{
    const QList<TarvoLineReader::Line> lines = m_reader.feed(m_tarvoProcess->readAllStandardOutput());
    QStringList shown;
    for (const TarvoLineReader::Line &line : lines)
        handleLine(line, shown);
    appendOutput(shown);
}

void TarvoDialog::handleLine(const TarvoLineReader::Line &line, QStringList &shown)
{
    const TarvoOutRecord rec(line.text);
    if (rec.valid()) {
        if (rec.status() == TarvoOutRecord::statusStart()) {
            ui->stageLbl->setText(rec.stageName());
        } else if (rec.status() == TarvoOutRecord::statusProgress()
                   && rec.stage() == TarvoOutRecord::stageWriteFirmware()) {
            bool ok = false;
            qlonglong cpl = rec.param(TarvoOutRecord::paramCplSize()).toLongLong(&ok, 10);
            if (!ok)
                cpl = 0;
            qlonglong full = rec.param(TarvoOutRecord::paramFullSize()).toLongLong(&ok, 10);
            if (!ok)
                full = 0;
            if (full != 0) {
                const double perc = firm_write_start_perc
                    + double(firm_write_end_perc - firm_write_start_perc) * double(cpl) / double(full);
                // Bounded before the conversion: nonsense sizes stay within the writing range.
                ui->bootProgress->setValue(
                    int(qBound(double(firm_write_start_perc), perc, double(firm_write_end_perc))));
            }
        } else if (rec.status() == TarvoOutRecord::statusError()) {
            m_errorReported = true;
            queueError(QStringLiteral("%1 (%2): %3")
                           .arg(rec.errorTypeDescr(), rec.param(TarvoOutRecord::paramErrCode()), rec.errorDescr()));
        }
    }
    if (line.cut) {
        const QString mark = tr("[line cut after %1 KiB]").arg(TarvoLineReader::maxLineBytes / 1024);
        shown << line.text + QLatin1Char(' ') + mark;
    } else {
        shown << line.text;
    }
}

void TarvoDialog::appendOutput(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    ui->outputText->appendPlainText(lines.join(QLatin1Char('\n')));
    QTextDocument *doc = ui->outputText->document();
    const int excess = doc->characterCount() - maxOutputChars;
    if (excess <= 0)
        return;
    // Drop whole lines from the top, the newest output stays. The form keeps
    // the text's undo history off, or every dropped line would live on there.
    const QTextBlock cutBlock = doc->findBlock(excess);
    const QTextBlock keep = cutBlock.next().isValid() ? cutBlock.next() : cutBlock;
    QTextCursor cursor(doc);
    cursor.setPosition(0);
    cursor.setPosition(keep.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TarvoDialog::onProcFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (m_stopping) {
        // Killed on request: no result of its own. A normal exit is the
        // loader's own end, just before the kill could reach it.
        if (exitStatus != QProcess::NormalExit)
            return;
        m_stopping = false;
    }
    onProcDataReady();
    // The last line may come without a newline.
    TarvoLineReader::Line last;
    if (m_reader.finish(&last)) {
        QStringList shown;
        handleLine(last, shown);
        appendOutput(shown);
    }

    // The loader need not report its progress; an error it reported is never
    // a success, whatever its exit code.
    if (exitStatus == QProcess::NormalExit && exitCode == 0 && !m_errorReported) {
        ui->bootProgress->setValue(doneWaitPerc);
        m_succeeded = true;
        m_finishWait.start(int(qMin<quint32>(m_finishWaitTime, INT_MAX)));
        return;
    }
    ui->stageLbl->setText(exitStatus == QProcess::CrashExit ? tr("Failed (the loader crashed)")
                                                            : tr("Failed (exit code %1)").arg(exitCode));
    setEnded();
}

void TarvoDialog::setEnded()
{
    m_ended = true;
    // The loader's error boxes come before OK can close the dialog.
    if (m_pendingErrors.isEmpty() && !m_errorsScheduled && !m_showingErrors)
        ui->buttonBox->setEnabled(true);
}

void TarvoDialog::onFinishWaitElapsed()
{
    ui->stageLbl->setText(TarvoOutRecord::tr("Done successfully"));
    ui->bootProgress->setValue(donePerc);
    setEnded();
}

void TarvoDialog::onError(QProcess::ProcessError error)
{
    if (m_stopping)
        return;
    queueError(tr("Cannot execute tarvo process"));
    // A crash is followed by the finished signal; a failed start is not.
    if (error == QProcess::FailedToStart) {
        ui->stageLbl->setText(tr("Cannot execute tarvo process"));
        setEnded();
    }
}

void TarvoDialog::queueError(const QString &text)
{
    if (m_pendingErrors.size() < maxPendingErrors)
        m_pendingErrors << text;
    if (!m_errorsScheduled && !m_showingErrors) {
        m_errorsScheduled = true;
        QTimer::singleShot(0, this, &TarvoDialog::showPendingErrors);
    }
}

void TarvoDialog::showPendingErrors()
{
    m_errorsScheduled = false;
    if (m_showingErrors)
        return;
    m_showingErrors = true;
    while (!m_pendingErrors.isEmpty() && !m_stopping) {
        QMessageBox box(QMessageBox::Critical, tr("Error"), m_pendingErrors.takeFirst(), QMessageBox::Ok, this);
        // The loader's own words, never markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    m_showingErrors = false;
    if (m_ended)
        setEnded();
}

void TarvoDialog::on_btnDetails_clicked()
{
    setOutTextVisible(!m_outVisible);
}

void TarvoDialog::setOutTextVisible(bool visible)
{
    m_outVisible = visible;
    ui->outputText->setVisible(visible);
    ui->btnDetails->setText(visible ? tr("Hide details...") : tr("Show details..."));
    // The layout settles first, so the height is bounded by what stays visible.
    layout()->activate();
    resize(width(), visible ? 450 : 20);
}

#ifndef SETTINGSDIALOG_H
#define SETTINGSDIALOG_H

#include <QDialog>

class Ui_SettingsDialog;

namespace KvMeasStudio {
class AdcBlockReceivePlugin;
class ProcessPlugin;
} // namespace KvMeasStudio

// Edits the block receiver's block time and interval and the switch of the
// spectral analysis; nothing changes unless it is closed with OK.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

public slots:
    void accept() override;

private:
    static KvMeasStudio::AdcBlockReceivePlugin *blockReceiver();
    static KvMeasStudio::ProcessPlugin *spectrum();

    Ui_SettingsDialog *ui;
};

#endif

/*
 * Shows the password form from the generated UI and hands back the typed text.
 */
#include "ConfigPasswordDialog.h"
#include "ui_ConfigPasswordDialog.h"

#include "SecretText.h"

ConfigPasswordDialog::ConfigPasswordDialog(QWidget *parent) : QDialog(parent), ui(new Ui::ConfigPasswordDialog)
{
    ui->setupUi(this);
}

ConfigPasswordDialog::~ConfigPasswordDialog()
{
    // Wiped before ui is deleted, while the edit still exists.
    SecretText::wipe(ui->passEdit);
    delete ui;
}

QString ConfigPasswordDialog::passwd() const
{
    return ui->passEdit->text();
}

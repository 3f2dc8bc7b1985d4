#include "WaitDialog.h"
#include "ui_WaitDialog.h"

WaitDialog::WaitDialog(QWidget *parent) : QDialog(parent), ui(new Ui_WaitDialog)
{
    ui->setupUi(this);
    // Title bar only: the box closes when the work is done, not by the user.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

WaitDialog::~WaitDialog()
{
    delete ui;
}

void WaitDialog::setText(QString text)
{
    ui->label->setText(text);
}

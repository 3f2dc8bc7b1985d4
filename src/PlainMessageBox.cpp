/*
 * Builds each box by hand instead of using QMessageBox's static functions, so that the plain-text
 * format is set before the box is shown.
 */
#include "PlainMessageBox.h"

namespace KvMeasStudio {

void PlainMessageBox::critical(QWidget *parent, const QString &title, const QString &text)
{
    show(QMessageBox::Critical, parent, title, text);
}

void PlainMessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    show(QMessageBox::Information, parent, title, text);
}

bool PlainMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                               QMessageBox::StandardButton defaultButton)
{
    // Only Yes and No are offered, so any other defaultButton matches no button of this box.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void PlainMessageBox::show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
{
    // OK is the only button, so the result of exec is not needed.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace KvMeasStudio

#ifndef KVMEASSTUDIO_PLAINMESSAGEBOX_H
#define KVMEASSTUDIO_PLAINMESSAGEBOX_H

#include <QMessageBox>

namespace KvMeasStudio {

// Modal message boxes (one OK button, or Yes and No) whose text is shown literally.
// Their texts carry device names, serial numbers, file names and error texts
// of the module API, which must never be read as markup (QMessageBox's
// static functions guess the format from the text).
class PlainMessageBox {
public:
    static void critical(QWidget *parent, const QString &title, const QString &text);
    static void information(QWidget *parent, const QString &title, const QString &text);
    // True when the user answered Yes; Escape answers No.
    static bool question(QWidget *parent, const QString &title, const QString &text,
                         QMessageBox::StandardButton defaultButton);

private:
    static void show(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text);
};

} // namespace KvMeasStudio

#endif

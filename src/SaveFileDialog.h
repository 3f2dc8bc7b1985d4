#ifndef KVMEASSTUDIO_SAVEFILEDIALOG_H
#define KVMEASSTUDIO_SAVEFILEDIALOG_H

#include <QString>

class QWidget;

namespace KvMeasStudio {

// The application's save dialogs: a name typed without a suffix gets the
// first suffix of the dialog's filter ("setup1" becomes "setup1.kvmeascfg"),
// since the file's format and the next open dialog's filter go by it.
class SaveFileDialog {
public:
    // Like QFileDialog::getSaveFileName; empty when cancelled.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter);
    // "kvmeascfg" of "Application configuration (*.kvmeascfg)"; empty when
    // the filter names no suffix.
    static QString defaultSuffix(const QString &filter);
    // The name with "." and the suffix added when its file name has none
    // and no such file or folder exists.
    static QString withSuffix(const QString &name, const QString &suffix);
};

} // namespace KvMeasStudio

#endif

#include "SaveFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace KvMeasStudio {

QString SaveFileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter)
{
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    const QString suffix = defaultSuffix(filter);
    dlg.setDefaultSuffix(suffix);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    const QString name = dlg.selectedFiles().value(0);
    // Qt adds no suffix when a folder on the path has a dot in its name.
    return name.isEmpty() ? name : withSuffix(name, suffix);
}

QString SaveFileDialog::defaultSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*?\\[\\]]+)"));
    return pattern.match(filter).captured(1);
}

QString SaveFileDialog::withSuffix(const QString &name, const QString &suffix)
{
    // A file that exists was picked as it is.
    const QFileInfo info(name);
    if (suffix.isEmpty() || info.exists() || info.fileName().contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + suffix;
}

} // namespace KvMeasStudio

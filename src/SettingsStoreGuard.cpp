#include "SettingsStoreGuard.h"

#include "SettingsFileCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace KvMeasStudio {

QString SettingsStoreGuard::storeFileName()
{
    // Opening the store itself would read it. The organisation-wide file
    // lies in the same folder ("<folder>/<organisation>.conf" beside
    // "<folder>/<organisation>/<application>.conf"); Qt loads its text for
    // every store object anyway, though the store decodes none of it.
    const QString org = QCoreApplication::organizationName();
    const QSettings orgWide(org, QString());
    return QFileInfo(orgWide.fileName()).absolutePath() + QLatin1Char('/') + org + QLatin1Char('/')
           + QCoreApplication::applicationName() + QStringLiteral(".conf");
}

QString SettingsStoreGuard::setAsideIfRefused()
{
    const QString store = storeFileName();
    if (!QFileInfo::exists(store))
        return QString();
    const SettingsFileCheck check(store);
    if (check.accepted())
        return QString();

    const QString base = store + QStringLiteral(".refused-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    if (QDir().rename(store, aside)) {
        return tr("The application settings \"%1\" were refused (%2) and set aside as \"%3\"; "
                  "the application starts with default settings")
            .arg(store, check.reason(), aside);
    }

    // Left where it is, the store would be read by the next settings object
    // anywhere in the application: this session keeps its settings elsewhere.
    const QString session =
        QDir::temp().filePath(QStringLiteral("m730studio-settings-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(session);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, session);
    return tr("The application settings \"%1\" were refused (%2) and cannot be set aside; "
              "this session starts with default settings kept in \"%3\"")
        .arg(store, check.reason(), session);
}

} // namespace KvMeasStudio

/*
 * Tells where the application's translation files are looked for and whether the build lists a
 * translation source for a locale, matching only the language part of each UI language against the
 * compiled-in list.
 */
#include "TranslationLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

namespace KvMeasStudio {

QStringList TranslationLookup::directories()
{
    return {QStringLiteral("translations"), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
}

bool TranslationLookup::isShipped(const QString &base, const QLocale &locale)
{
    // "<base>_<language>" of every translation source in the tree.
    static const QStringList shipped = QStringLiteral(KVMEASSTUDIO_TRANSLATIONS).split(QLatin1Char(','));
    const QStringList languages = locale.uiLanguages();
    for (const QString &ui : languages) {
        // A UI language "de-DE" gives "de", so base "app" matches "app_de".
        const QString language = ui.section(QLatin1Char('-'), 0, 0).toLower();
        if (shipped.contains(base + QLatin1Char('_') + language))
            return true;
    }
    return false;
}

} // namespace KvMeasStudio

#ifndef KVMEASSTUDIO_TRANSLATIONLOOKUP_H
#define KVMEASSTUDIO_TRANSLATIONLOOKUP_H

#include <QStringList>

class QLocale;

namespace KvMeasStudio {

// Where the application's own translation files are looked for, and which of
// them the build ships.
class TranslationLookup {
public:
    // "translations" in the working directory first, then the one beside the
    // executable, so that a start from elsewhere still finds them.
    static QStringList directories();
    // Whether the build ships the file of this base name for the locale's
    // language, so that its absence is worth a word.
    static bool isShipped(const QString &base, const QLocale &locale);
};

} // namespace KvMeasStudio

#endif

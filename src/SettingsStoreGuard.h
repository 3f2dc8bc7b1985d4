#ifndef KVMEASSTUDIO_SETTINGSSTOREGUARD_H
#define KVMEASSTUDIO_SETTINGSSTOREGUARD_H

#include <QCoreApplication>
#include <QString>

namespace KvMeasStudio {

// Keeps a damaged application settings store away from Qt's reader. Every
// part of the application opens the store on its own, so the check has to
// come first, before anything opens it: a store that SettingsFileCheck
// refuses is renamed (nothing is deleted) and the application starts on
// defaults.
class SettingsStoreGuard {
    Q_DECLARE_TR_FUNCTIONS(KvMeasStudio::SettingsStoreGuard)
public:
    // The file of the application settings store (the default QSettings of
    // the application's organisation and name), found without reading it.
    static QString storeFileName();

    // Sets a refused store aside. Returns the warning to log, naming both
    // files; empty when the store was accepted or does not exist yet.
    static QString setAsideIfRefused();
};

} // namespace KvMeasStudio

#endif

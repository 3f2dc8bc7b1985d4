#ifndef KVTEST_SETTINGSSANDBOX_H
#define KVTEST_SETTINGSSANDBOX_H

#include <QString>
#include <QTemporaryDir>

namespace KvTest {

// Points every QSettings created while it lives (native and INI format, user
// and system scope) into a fresh temporary directory, so a test starts from
// an empty application settings store and never touches the user's real one.
// Create it before the objects under test and destroy it after them.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // A path inside the sandbox for files a test writes (configuration files).
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    void redirect(const QString &path);

    QTemporaryDir m_dir;
};

} // namespace KvTest

#endif

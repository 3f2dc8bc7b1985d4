#include "SettingsSandbox.h"

#include <QDir>
#include <QSettings>

namespace KvTest {

SettingsSandbox::SettingsSandbox()
{
    redirect(m_dir.path());
}

SettingsSandbox::~SettingsSandbox()
{
    // Anything created after the sandbox is gone must not land in the real
    // store either; the temporary root of the system is a harmless sink.
    redirect(QDir::tempPath() + QStringLiteral("/kvtest-settings-void"));
}

void SettingsSandbox::redirect(const QString &path)
{
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, path + QStringLiteral("/user"));
        QSettings::setPath(format, QSettings::SystemScope, path + QStringLiteral("/system"));
    }
}

} // namespace KvTest

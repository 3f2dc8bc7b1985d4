/*
 * Supplies a fixed organization name, domain and application name, plus a version fixed at compile
 * time; apply() hands all four to QCoreApplication, where Qt's settings store looks them up.
 */
#include "AppIdentity.h"

#include <QCoreApplication>

namespace KvMeasStudio {

QString AppIdentity::organizationName()
{
    return QStringLiteral("KvMeas");
}

QString AppIdentity::organizationDomain()
{
    return QStringLiteral("kvmeas.example");
}

QString AppIdentity::applicationName()
{
    return QStringLiteral("m730studio");
}

QString AppIdentity::applicationVersion()
{
    return QStringLiteral(KVMEASSTUDIO_VERSION);
}

void AppIdentity::apply()
{
    // Call once a QCoreApplication exists and before any default-constructed QSettings, which
    // reads these names when it is created.
    QCoreApplication::setOrganizationName(organizationName());
    QCoreApplication::setOrganizationDomain(organizationDomain());
    QCoreApplication::setApplicationName(applicationName());
    QCoreApplication::setApplicationVersion(applicationVersion());
}

} // namespace KvMeasStudio

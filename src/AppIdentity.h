#ifndef KVMEASSTUDIO_APPIDENTITY_H
#define KVMEASSTUDIO_APPIDENTITY_H

#include <QString>

namespace KvMeasStudio {

// Names under which Qt places the application settings store. The process
// entry and the tests apply the same ones, so both reach the same keys.
class AppIdentity {
public:
    static QString organizationName();
    static QString organizationDomain();
    static QString applicationName();
    static QString applicationVersion();

    // Gives the running QCoreApplication the identity above.
    static void apply();
};

} // namespace KvMeasStudio

#endif

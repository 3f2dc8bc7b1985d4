#ifndef KVMEAS_APPSETTINGS_H
#define KVMEAS_APPSETTINGS_H

#include <QSettings>

namespace KvMeas {

// The application settings store: the default QSettings of the running
// application's organisation and name, reading the application's own file
// only. Left to itself, QSettings also decodes the organisation-wide and
// system-wide files as fallbacks, which no guard of the application checks
// and the application never writes. Every part of the application opens the
// store through this class.
class AppSettings : public QSettings {
public:
    explicit AppSettings(QObject *parent = nullptr);
};

} // namespace KvMeas

#endif

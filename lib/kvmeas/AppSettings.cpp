#include "AppSettings.h"

namespace KvMeas {

AppSettings::AppSettings(QObject *parent) : QSettings(parent)
{
    // Qt reads the fallback files when the object is made, but decodes a
    // value only when a lookup reaches it; no lookup has happened yet.
    setFallbacksEnabled(false);
}

} // namespace KvMeas

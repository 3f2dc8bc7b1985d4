#ifndef KVMEASSTUDIO_PROCESSPLUGIN_H
#define KVMEASSTUDIO_PROCESSPLUGIN_H

#include <QObject>
#include <QStringList>
#include <atomic>

class QSettings;

namespace KvMeasStudio {

// A participant in the run life cycle. Its object name identifies it for
// lookups, dependencies and its settings group.
//
// The enabled state is written in the GUI thread and read by the
// block-processing thread, hence the atomics.
class ProcessPlugin : public QObject {
    Q_OBJECT
public:
    ProcessPlugin(QString name, bool optional, QObject *parent);

    virtual void procStartPrepare() {}
    virtual void procStart() {}
    virtual void procStopRequest() {}
    virtual void procStop() {}
    virtual void procClear() {}
    virtual void retranslate() {}
    virtual QStringList procPluginDependencyNames() const { return QStringList(); }

    // The user switch; ignored for plug-ins that are not optional.
    void procSetEnabled(bool enabled);
    // Effective state: switched on and every dependency effectively enabled.
    bool procEnabled() const;
    bool procOptional() const { return m_optional; }
    void procLoadSettings(QSettings &settings);
    void procSaveSettings(QSettings &settings);
    void procCheckAviable();

protected:
    virtual void procProtLoadSettings(QSettings &settings) { Q_UNUSED(settings) }
    virtual void procProtSaveSettings(QSettings &settings) { Q_UNUSED(settings) }
    virtual void procProtSetEnabled(bool enabled) { Q_UNUSED(enabled) }

private:
    void enableStateChanged(bool state);

    const bool m_optional;
    std::atomic<bool> m_enabled;
    std::atomic<bool> m_aviable;
};

} // namespace KvMeasStudio

#endif

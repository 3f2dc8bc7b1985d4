/*
 * Keeps each plug-in's effective state as its user switch combined with the availability of its
 * dependencies, and passes every change of that state on to the plug-ins that depend on it. A
 * change goes first to the subclass through procProtSetEnabled, then each dependent re-checks
 * itself in procCheckAviable, which can recurse along the dependency chain. The switch is saved
 * and loaded under the plug-in's own settings group.
 */
#include "ProcessPlugin.h"
#include "Environment.h"

#include <QSettings>

namespace KvMeasStudio {

ProcessPlugin::ProcessPlugin(QString name, bool optional, QObject *parent)
    : QObject(parent), m_optional(optional), m_enabled(true), m_aviable(true)
{
    setObjectName(name);
}

bool ProcessPlugin::procEnabled() const
{
    return m_enabled.load(std::memory_order_relaxed) && m_aviable.load(std::memory_order_relaxed);
}

void ProcessPlugin::procSetEnabled(bool enabled)
{
    if (!m_optional || enabled == m_enabled.load(std::memory_order_relaxed))
        return;
    const bool before = procEnabled();
    // The effective state is worked out before the store, so a plug-in with an unavailable
    // dependency that is switched off and on again stays false before and after and sends no
    // notice.
    const bool after = m_aviable.load(std::memory_order_relaxed) && enabled;
    m_enabled.store(enabled, std::memory_order_relaxed);
    if (before != after)
        enableStateChanged(after);
}

void ProcessPlugin::enableStateChanged(bool state)
{
    procProtSetEnabled(state);
    const QString name = objectName();
    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (ProcessPlugin *p : plugins) {
        if (p->procPluginDependencyNames().contains(name))
            p->procCheckAviable();
    }
}

void ProcessPlugin::procCheckAviable()
{
    bool aviable = true;
    const QStringList deps = procPluginDependencyNames();
    for (const QString &dep : deps) {
        const ProcessPlugin *p = Environment::instance()->plugin(dep);
        // A dependency that is not registered counts as disabled, and the first such dependency
        // ends the check.
        if (!p || !p->procEnabled()) {
            aviable = false;
            break;
        }
    }
    const bool before = procEnabled();
    m_aviable.store(aviable, std::memory_order_relaxed);
    const bool after = aviable && m_enabled.load(std::memory_order_relaxed);
    if (before != after)
        enableStateChanged(after);
}

void ProcessPlugin::procLoadSettings(QSettings &settings)
{
    settings.beginGroup(objectName());
    // The subclass reads its values before procProtSetEnabled reports the loaded state to it.
    procProtLoadSettings(settings);
    m_enabled.store(settings.value(QStringLiteral("Enabled"), true).toBool(), std::memory_order_relaxed);
    // Only the subclass learns the loaded state here; dependents are not re-checked.
    procProtSetEnabled(procEnabled());
    settings.endGroup();
}

void ProcessPlugin::procSaveSettings(QSettings &settings)
{
    settings.beginGroup(objectName());
    settings.setValue(QStringLiteral("Enabled"), m_enabled.load(std::memory_order_relaxed));
    procProtSaveSettings(settings);
    settings.endGroup();
}

} // namespace KvMeasStudio

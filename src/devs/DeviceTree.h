#ifndef KVMEASSTUDIO_DEVICETREE_H
#define KVMEASSTUDIO_DEVICETREE_H

#include "ProcessPlugin.h"
#include "devs/plugins/KvDevPlugin.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedPointer>

class QAction;
class QSettings;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KvMeas {
class Device;
}

namespace KvMeasStudio {

// The devices the application knows, shown with one check box each in the
// main window's tree. The ticked ones form selectedList(), which every run
// uses. Of the run life cycle it only re-evaluates its device actions.
class DeviceTree : public ProcessPlugin {
    Q_OBJECT
public:
    static const int column_dev_check = 0;
    // The device groups nest a few levels (device, array, element, preset).
    static constexpr int maxCopyDepth = 16;

    // Lists the devices of the module family.
    DeviceTree(QTreeWidget *tree, QWidget *mainWindow);
    // Lists the devices of the given family plug-ins instead; the tree
    // becomes their parent.
    DeviceTree(QTreeWidget *tree, QWidget *mainWindow, const QList<KvDevPlugin *> &plugins);

    static QString typePluginName() { return QStringLiteral("DeviceTree"); }

    void procStart() override;
    void procStop() override;

    QList<QSharedPointer<KvMeas::Device> > selectedList() const;
    bool selected(QSharedPointer<KvMeas::Device> dev) const;
    QList<QSharedPointer<KvMeas::Device> > devlist() const { return m_devlist; }
    QList<KvDevPlugin *> devPlugins() const { return m_devplugins; }

    // Both work inside the group "KvMeasEnviroment" that the caller opened.
    void loadSettings(QSettings &set);
    void saveSettings(QSettings &set) const;

    // Set by the main window for the length of a run; a refresh would close
    // the running devices, so the plug-ins leave it out meanwhile.
    void setRunInProgress(bool running) { m_runInProgress = running; }
    bool runInProgress() const { return m_runInProgress; }

public slots:
    void saveDevicesState(QSettings &set) const;
    void refreshDeviceList(bool saveState = true);
    void addAction(KvDevPlugin::ActionTypes type, QAction *action);
    void refreshDeviceActions();

private slots:
    void onItemChanged(QTreeWidgetItem *item, int col);
    void onActionTriggered();
    void onCurrentChanged();
    void execDefaultAction();

private:
    void init();
    void addDevNode(QSharedPointer<KvMeas::Device> dev, QTreeWidgetItem *parentItem);
    QSharedPointer<KvMeas::Device> firstSelectedDevice() const;
    KvDevPlugin *getPlugin(QSharedPointer<KvMeas::Device> dev) const;
    static bool sameModule(const KvMeas::Device *a, const KvMeas::Device *b);
    // Copies the current group of from into that of to; false when groups
    // without a name or beyond maxCopyDepth were left out.
    static bool copySettings(QSettings &from, QSettings &to, int depth);

    QTreeWidget *m_treeWgt;
    QList<QSharedPointer<KvMeas::Device> > m_devlist;
    QHash<QTreeWidgetItem *, QSharedPointer<KvMeas::Device> > m_devTreeItems;
    QList<KvDevPlugin *> m_devplugins;
    QHash<QAction *, KvDevPlugin::ActionTypes> m_actionTypes;
    QWidget *m_mainWdgt;
    // Devices whose open failed in the last refresh: their configuration is
    // only the default one and must not overwrite what the store keeps.
    QSet<const KvMeas::Device *> m_openFailed;
    bool m_runInProgress = false;
};

} // namespace KvMeasStudio

#endif

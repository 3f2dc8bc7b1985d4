#ifndef KVMEASSTUDIO_DEVICETREE_H
#define KVMEASSTUDIO_DEVICETREE_H

#include "ProcessPlugin.h"
#include "devs/plugins/KvDevPlugin.h"

#include <QHash>
#include <QList>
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

    DeviceTree(QTreeWidget *tree, QWidget *mainWindow);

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

public slots:
    void saveDevicesState(QSettings &set) const;
    void refreshDeviceList(bool saveState = true);
    void addAction(KvDevPlugin::ActionTypes type, QAction *action);
    void refreshDeviceActions();

private slots:
    void onActionTriggered();
    void execDefaultAction();

private:
    QSharedPointer<KvMeas::Device> firstSelectedDevice() const;
    KvDevPlugin *getPlugin(QSharedPointer<KvMeas::Device> dev) const;
    static void copySettings(QSettings &from, QSettings &to);

    QTreeWidget *m_treeWgt;
    QList<QSharedPointer<KvMeas::Device> > m_devlist;
    QHash<QTreeWidgetItem *, QSharedPointer<KvMeas::Device> > m_devTreeItems;
    QList<KvDevPlugin *> m_devplugins;
    QHash<QAction *, KvDevPlugin::ActionTypes> m_actionTypes;
    QWidget *m_mainWdgt;
};

} // namespace KvMeasStudio

#endif

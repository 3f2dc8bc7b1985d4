#ifndef KVDEVPLUGIN_H
#define KVDEVPLUGIN_H

#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class QWidget;

namespace KvMeas {
class Device;
class DevicesResolver;
} // namespace KvMeas

// A device family's plug-in to the device tree: where its devices come from,
// which device type names it serves and which actions it runs on them.
class KvDevPlugin : public QObject {
    Q_OBJECT
public:
    enum ActionTypes {
        ActionTypeDevConfig = 0,
        ActionTypeDevIfaceConfig = 1,
        ActionTypeDevUpdateFirmware = 2,
        ActionTypeAsyncIO = 3
    };
    Q_ENUM(ActionTypes)

    explicit KvDevPlugin(QObject *parent = nullptr) : QObject(parent) {}
    ~KvDevPlugin() override = default;

    virtual KvMeas::DevicesResolver *resolver() const = 0;
    virtual QStringList devnames() const = 0;
    // parent is the parent of every dialog the action opens.
    virtual void actionExec(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev,
                            QWidget *parent) const = 0;
    virtual bool actionEnabled(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev) const = 0;
    virtual KvDevPlugin::ActionTypes defaultAction() const { return ActionTypeDevConfig; }
};

#endif

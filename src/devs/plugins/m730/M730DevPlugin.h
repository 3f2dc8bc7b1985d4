#ifndef M730DEVPLUGIN_H
#define M730DEVPLUGIN_H

#include "devs/plugins/KvDevPlugin.h"
#include "DevIfaceConfigDialog.h"
#include "Error.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace KvMeas {
class m730;
}

// The device tree's plug-in for the module family (N730, P730, R36):
// configuration, asynchronous I/O, the Ethernet settings stored in a module
// and firmware updates through the loader tool.
class M730DevPlugin : public KvDevPlugin {
    Q_OBJECT
public:
    // What the user accepted in the interface dialog, as its getters give
    // it. The passwords are only passed on to the module and wiped once the
    // write is done (or the record goes).
    struct IfaceEdit {
        quint32 ipAddr = 0;
        quint32 ipMask = 0;
        quint32 ipGate = 0;
        bool ethEnabled = false;
        bool autoIpEnabled = false;
        bool userMacEnabled = false;
        QByteArray userMac;
        QString instanceName;
        bool setNewPass = false;
        QString newPass;
        QString passwd;

        IfaceEdit() = default;
        IfaceEdit(const IfaceEdit &) = delete;
        IfaceEdit &operator=(const IfaceEdit &) = delete;
        ~IfaceEdit() { wipePasswords(); }
        void wipePasswords();
    };

    explicit M730DevPlugin(QObject *parent = nullptr);

    KvMeas::DevicesResolver *resolver() const override;
    QStringList devnames() const override;
    void actionExec(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev,
                    QWidget *parent) const override;
    bool actionEnabled(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev) const override;

protected:
    // One call per dialog that the actions open, each modal with `parent`.
    virtual void execConfigDialog(QSharedPointer<KvMeas::m730> dev, QWidget *parent) const;
    virtual void execAsyncIoDialog(QSharedPointer<KvMeas::m730> dev, QWidget *parent) const;
    // Shows `shown`; true when the user accepted, with the edit in `edit`.
    // `edited`: `shown` holds edits of a refused write, not the module's
    // settings.
    virtual bool execIfaceConfigDialog(const DevIfaceConfigDialog::Config &shown, bool edited, IfaceEdit &edit,
                                       QWidget *parent) const;
    // Runs the loader with `args` in the firmware update dialog and returns
    // when the user has closed it: true when the loader succeeded.
    virtual bool execFirmwareDialog(const QStringList &args, QWidget *parent) const;

private:
    KvMeas::Error devIfaceConfig(QSharedPointer<KvMeas::Device> dev, QWidget *parent) const;
    KvMeas::Error devUpdateFirmware(QSharedPointer<KvMeas::Device> dev, QWidget *parent) const;
    // An IP address list entry that could not be opened, perhaps a module
    // left in its bootloader: written to without a switch.
    KvMeas::Error updateUnopenedEntry(QSharedPointer<KvMeas::m730> mdev, QWidget *parent) const;
    // Runs the loader on the module in its bootloader, `target` naming it,
    // and refreshes the device tree after it. Offers to run it again with
    // another file for as long as it fails, or succeeds without the module
    // coming back.
    void writeFirmware(QSharedPointer<KvMeas::m730> mdev, const QStringList &target, QString file,
                       QWidget *parent) const;
    // The chosen file as an absolute path, remembered for the next time;
    // empty when the dialog was cancelled.
    QString chooseFirmwareFile(QWidget *parent) const;
    KvMeas::Error bootloaderRefused(const QString &reason, QWidget *parent) const;
    void showSwitchFailure(const QString &reason, QWidget *parent) const;
    void showWriteFailure(const QString &reason, QWidget *parent) const;
    // Why the loader could not take `file`; empty when it is a readable file.
    static QString firmwareFileProblem(const QString &file);
    // Why the loader could not reach the module at `addr`; empty when it can.
    static QString addressProblem(const KvMeas::m730 &mdev, const QHostAddress &addr);
    // The refresh after the loader, unless a run is in progress; after a
    // success, a module that is not listed again is named in the log and
    // true returned.
    static bool refreshAfterLoader(const QSharedPointer<KvMeas::m730> &mdev, bool succeeded);
    static void refreshDevicesUnlessRunning();
    static void waitProcessingEvents(int ms);
};

#endif

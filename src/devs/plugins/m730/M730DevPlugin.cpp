#include "M730DevPlugin.h"
#include "M730ConfigDialog.h"

#include "Environment.h"
#include "StdErrors.h"
#include "devs/DeviceTree.h"
#include "devs/DeviceTypeInfo.h"
#include "m730.h"
#include "m730Resolver.h"
#include "modules/N730/N730.h"
#include "modules/N730/N730TypeInfo.h"
#include "modules/P730/P730TypeInfo.h"
#include "modules/R36/R36.h"
#include "modules/R36/R36TypeInfo.h"
#include "TarvoDialog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHostAddress>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cstring>

namespace {

const char *const loaderName = "tarvo";
// How long the module is given to start its new firmware before the loader's
// dialog reports completion.
const unsigned loaderFinishWaitMs = 2500;

int boolArg(bool value)
{
    return value ? 1 : 0;
}

} // namespace

M730DevPlugin::M730DevPlugin(QObject *parent) : KvDevPlugin(parent) {}

KvMeas::DevicesResolver *M730DevPlugin::resolver() const
{
    return KvMeas::m730Resolver::resolver();
}

QStringList M730DevPlugin::devnames() const
{
    return QStringList{KvMeas::N730TypeInfo::name(), KvMeas::P730TypeInfo::name(), KvMeas::R36TypeInfo::name()};
}

bool M730DevPlugin::actionEnabled(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev) const
{
    switch (type) {
    case ActionTypeDevConfig:
    case ActionTypeAsyncIO:
        return true;
    case ActionTypeDevIfaceConfig:
    case ActionTypeDevUpdateFirmware: {
        // Only the USB/Ethernet models keep network settings and take new
        // firmware, and neither may change under a running ADC.
        QSharedPointer<KvMeas::m730> mdev;
        if (QSharedPointer<KvMeas::N730> n730 = dev.objectCast<KvMeas::N730>())
            mdev = n730;
        else if (QSharedPointer<KvMeas::R36> r36 = dev.objectCast<KvMeas::R36>())
            mdev = r36;
        return mdev && !mdev->adcIsRunning();
    }
    }
    return false;
}

void M730DevPlugin::actionExec(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev,
                               QWidget *parent) const
{
    switch (type) {
    case ActionTypeDevConfig:
        if (QSharedPointer<KvMeas::m730> mdev = dev.objectCast<KvMeas::m730>())
            execConfigDialog(mdev, parent);
        break;
    case ActionTypeDevIfaceConfig:
        devIfaceConfig(dev, parent);
        break;
    case ActionTypeDevUpdateFirmware:
        devUpdateFirmware(dev, parent);
        break;
    case ActionTypeAsyncIO:
        if (QSharedPointer<KvMeas::m730> mdev = dev.objectCast<KvMeas::m730>())
            execAsyncIoDialog(mdev, parent);
        break;
    }
}

void M730DevPlugin::execConfigDialog(QSharedPointer<KvMeas::m730> dev, QWidget *parent) const
{
    M730ConfigDialog dlg(parent, dev);
    dlg.exec();
}

void M730DevPlugin::execAsyncIoDialog(QSharedPointer<KvMeas::m730> dev, QWidget *parent) const
{
    Q_UNUSED(dev)
    Q_UNUSED(parent)
}

bool M730DevPlugin::execIfaceConfigDialog(const IfaceSettings &current, IfaceEdit &edit, QWidget *parent) const
{
    Q_UNUSED(current)
    Q_UNUSED(edit)
    Q_UNUSED(parent)
    return false;
}

void M730DevPlugin::execFirmwareDialog(const QStringList &args, QWidget *parent) const
{
    TarvoDialog dialog(parent, args, loaderFinishWaitMs);
    dialog.exec();
}

KvMeas::Error M730DevPlugin::devIfaceConfig(QSharedPointer<KvMeas::Device> dev, QWidget *parent) const
{
    const QSharedPointer<KvMeas::m730> mdev = dev.objectCast<KvMeas::m730>();
    if (!mdev)
        return KvMeas::StdErrors::InvalidParameter();
    const t_m730_hnd hnd = mdev->devHandle();

    const t_n730_eth_config_hnd cfg = N730_EthConfigCreate();
    if (!cfg) {
        const KvMeas::Error err = KvMeas::m730::error(M730_ERR_MEMORY);
        QMessageBox::critical(parent, tr("Read interface configuration"),
                              tr("Cannot read interface configuration: %1").arg(err.msg()), QMessageBox::Ok);
        return err;
    }

    bool written = false;
    int code = N730_EthConfigRead(hnd, cfg);
    if (code != 0) {
        QMessageBox::critical(parent, tr("Read interface configuration"),
                              tr("Cannot read interface configuration: %1")
                                  .arg(KvMeas::m730::error(code).msg()),
                              QMessageBox::Ok);
    } else {
        IfaceSettings cur;
        uint32_t value = 0;
        code = N730_EthConfigGetIPv4Addr(cfg, &cur.ip_addr);
        if (code == 0)
            code = N730_EthConfigGetIPv4Mask(cfg, &cur.ip_netmask);
        if (code == 0)
            code = N730_EthConfigGetIPv4Gate(cfg, &cur.ip_gateway);
        if (code == 0) {
            code = N730_EthConfigGetEnabled(cfg, &value);
            cur.eth_en = value != 0;
        }
        if (code == 0) {
            code = N730_EthConfigGetAutoIPEnabled(cfg, &value);
            cur.auto_ip_en = value != 0;
        }
        if (code == 0) {
            code = N730_EthConfigGetUserMACEnabled(cfg, &value);
            cur.user_mac_en = value != 0;
        }
        if (code == 0)
            code = N730_EthConfigGetUserMac(cfg, cur.user_mac);
        if (code == 0)
            code = N730_EthConfigGetFactoryMac(cfg, cur.factory_mac);
        if (code == 0) {
            char name[N730_INSTANCE_NAME_SIZE] = {};
            code = N730_EthConfigGetInstanceName(cfg, name);
            // The module need not terminate a name that fills the buffer.
            cur.instance_name = QString::fromUtf8(name, int(qstrnlen(name, sizeof(name))));
        }

        IfaceEdit edit;
        if (code != 0) {
            QMessageBox::critical(parent, tr("Get interface parameters"),
                                  tr("Cannot get interface parameters: %1").arg(KvMeas::m730::error(code).msg()),
                                  QMessageBox::Ok);
        } else if (execIfaceConfigDialog(cur, edit, parent)) {
            const IfaceSettings &s = edit.settings;
            code = N730_EthConfigSetIPv4Addr(cfg, s.ip_addr);
            if (code == 0)
                code = N730_EthConfigSetIPv4Mask(cfg, s.ip_netmask);
            if (code == 0)
                code = N730_EthConfigSetIPv4Gate(cfg, s.ip_gateway);
            if (code == 0)
                code = N730_EthConfigSetEnabled(cfg, boolArg(s.eth_en));
            if (code == 0)
                code = N730_EthConfigSetAutoIPEnabled(cfg, boolArg(s.auto_ip_en));
            if (code == 0)
                code = N730_EthConfigSetUserMACEnabled(cfg, boolArg(s.user_mac_en));
            if (code == 0)
                code = N730_EthConfigSetUserMac(cfg, s.user_mac);
            if (code == 0)
                code = N730_EthConfigSetInstanceName(cfg, s.instance_name.toUtf8().constData());
            if (code == 0 && edit.setNewPass) {
                QByteArray newPass = edit.newPass.toUtf8();
                code = N730_EthConfigSetNewPassword(cfg, newPass.constData());
                newPass.fill('\0');
            }
            if (code == 0) {
                QByteArray passwd = edit.passwd.toUtf8();
                code = N730_EthConfigWrite(hnd, cfg, passwd.constData());
                passwd.fill('\0');
            }

            if (code != 0) {
                const KvMeas::Error err = KvMeas::m730::error(code);
                QMessageBox::critical(parent, tr("Write interface configuration"),
                                      tr("Cannot write interface configuration: Error %1: %2")
                                          .arg(err.errorCode())
                                          .arg(err.msg()),
                                      QMessageBox::Ok);
            } else {
                written = true;
                QMessageBox::information(parent, tr("Write interface configuration"),
                                         tr("Interface configuration was written successfully"), QMessageBox::Ok);
            }
        }
    }
    N730_EthConfigFree(cfg);

    // The module may now answer at another address.
    if (written && dev->iface() == KvMeas::Device::InterfaceEthernet)
        refreshDevicesUnlessRunning();
    return KvMeas::m730::error(code);
}

KvMeas::Error M730DevPlugin::bootloaderRefused(const QString &reason, QWidget *parent) const
{
    showSwitchFailure(reason, parent);
    return KvMeas::Error(-1, reason, KvMeas::Error::ERRTYPE_USER);
}

void M730DevPlugin::showSwitchFailure(const QString &reason, QWidget *parent) const
{
    QMessageBox box(QMessageBox::Critical, tr("Switch to bootloader"),
                    tr("Cannot switch device to bootloader: %1").arg(reason), QMessageBox::Ok, parent);
    // File names and the module API's texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString M730DevPlugin::firmwareFileProblem(const QString &file)
{
    const QFileInfo info(file);
    const QString name = QDir::toNativeSeparators(file);
    if (!info.exists())
        return tr("the firmware file %1 does not exist").arg(name);
    // Checked before opening: a pipe or a device could block the open.
    if (!info.isFile())
        return tr("the firmware file %1 is not a regular file").arg(name);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return tr("the firmware file %1 cannot be read").arg(name);
    return QString();
}

KvMeas::Error M730DevPlugin::devUpdateFirmware(QSharedPointer<KvMeas::Device> dev, QWidget *parent) const
{
    const QSharedPointer<KvMeas::m730> mdev = dev.objectCast<KvMeas::m730>();
    if (!mdev)
        return KvMeas::StdErrors::InvalidParameter();

    QSettings settings;
    settings.beginGroup(QStringLiteral("DevPlugins"));
    settings.beginGroup(QStringLiteral("m730"));
    const QString lastFile = settings.value(QStringLiteral("firmwareDir")).toString();
    const QString chosen = QFileDialog::getOpenFileName(
        parent, tr("Choice of firmware file"), lastFile,
        tr("Firmware files") + QStringLiteral("(*.bin);;") + tr("All files") + QStringLiteral("(*.*)"));
    if (chosen.isEmpty())
        return KvMeas::Error::Success();
    // Absolute, so the loader can never read the path as an option.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    settings.setValue(QStringLiteral("firmwareDir"), file);
    // The module cannot leave its bootloader without a loader run that
    // succeeds, so nothing is switched for a file the loader could not take.
    const QString fileProblem = firmwareFileProblem(file);
    if (!fileProblem.isEmpty())
        return bootloaderRefused(fileProblem, parent);

    QStringList args;
    if (!mdev->serial().isEmpty())
        args << QStringLiteral("--serial=") + mdev->serial();
    const bool ethernet = mdev->iface() == KvMeas::Device::InterfaceEthernet;
    if (mdev->iface() == KvMeas::Device::InterfaceUSB) {
        args << QStringLiteral("usb");
    } else if (ethernet) {
        QHostAddress addr;
        if (const QSharedPointer<KvMeas::N730> n730 = mdev.objectCast<KvMeas::N730>())
            addr = n730->ipAddr();
        else if (const QSharedPointer<KvMeas::R36> r36 = mdev.objectCast<KvMeas::R36>())
            addr = r36->ipAddr();
        // Without the address the loader could not reach the module, which
        // would then be stuck in its bootloader.
        if (addr.isNull())
            return bootloaderRefused(tr("the module's IP address cannot be read"), parent);
        args << QStringLiteral("--tftp-ip-addr=") + addr.toString() << QStringLiteral("tftp");
    }
    if (QStandardPaths::findExecutable(QString::fromLatin1(loaderName)).isEmpty())
        return bootloaderRefused(tr("firmware loader tarvo not found"), parent);

    const int code = N730_SwitchToBootloader(mdev->devHandle());
    if (code != 0) {
        const KvMeas::Error err = KvMeas::m730::error(code);
        showSwitchFailure(err.msg(), parent);
        return err;
    }
    mdev->close();

    args << QStringLiteral("-r") << QStringLiteral("--recovery") << QStringLiteral("--hash")
         << QStringLiteral("--con-time=5000")
         << QStringLiteral("--devname=") + mdev->devTypeInfo()->deviceTypeName() << file;

    // The module needs a moment to come up in its bootloader on the network.
    if (ethernet)
        waitProcessingEvents(2000);
    execFirmwareDialog(args, parent);

    refreshDevicesUnlessRunning();
    return KvMeas::Error::Success();
}

void M730DevPlugin::refreshDevicesUnlessRunning()
{
    // A refresh closes every device, the running ones too.
    KvMeasStudio::DeviceTree *tree = KvMeasStudio::Environment::instance()->deviceTree();
    if (tree && !tree->runInProgress())
        tree->refreshDeviceList(true);
}

void M730DevPlugin::waitProcessingEvents(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(int(qBound<qint64>(1, deadline.remainingTime(), 100)), &loop, SLOT(quit()));
        loop.exec();
    }
}

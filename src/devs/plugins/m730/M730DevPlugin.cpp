/*
 * Serves the N730, P730 and R36 module types, says which device actions apply to a given device,
 * and runs them. Configuration and asynchronous I/O open their own modal dialogs. Interface
 * configuration reads the module's network settings into a fresh handle, shows them for editing,
 * then writes them back under the user's password, and shows the dialog again after a refused
 * write. Firmware update checks the file, the address and the loader before switching the module
 * to its bootloader and closing it. It then runs the loader dialog and offers further runs until
 * the module is listed again; the device tree is refreshed only while no run is in progress.
 */
#include "M730DevPlugin.h"
#include "AppSettings.h"
#include "M730AsyncIoDialog.h"
#include "M730ConfigDialog.h"

#include "Environment.h"
#include "PlainMessageBox.h"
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
#include "SecretText.h"
#include "SvcInstanceNameValidator.h"
#include "TarvoDialog.h"
#include "log/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cstring>

namespace {

// Executable looked up on the search path. When it is absent, the update is refused before the
// module is switched, or no write is attempted.
const char *const loaderName = "tarvo";
// How long the module is given to start its new firmware before the loader's
// dialog reports completion.
const unsigned loaderFinishWaitMs = 2500;

// Everything but the interface choice; the module asks for its password.
const int ifaceDialogFlags = DevIfaceConfigDialog::FlagPasswordRequired | DevIfaceConfigDialog::FlagShowFactoryMac
                             | DevIfaceConfigDialog::FlagShowUserMac | DevIfaceConfigDialog::FlagShowAutoIP
                             | DevIfaceConfigDialog::FlagShowSetPassword | DevIfaceConfigDialog::FlagShowEthEnable
                             | DevIfaceConfigDialog::FlagShowSvcInstanceName;

// The module API takes its enable flags as 1 or 0.
uint32_t boolArg(bool value)
{
    return value ? 1 : 0;
}

// Each getter runs only while the earlier ones succeeded; 0 or the failed code.
int readIfaceSettings(t_n730_eth_config_hnd cfg, DevIfaceConfigDialog::Config &cur)
{
    // Shared by the three enable-flag getters; any nonzero value reads as enabled.
    uint32_t value = 0;
    int code = N730_EthConfigGetIPv4Addr(cfg, &cur.ip_addr);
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
        // Zero-filled, so a shorter name ends within the buffer and a failed getter leaves an
        // empty name.
        char name[N730_INSTANCE_NAME_SIZE] = {};
        code = N730_EthConfigGetInstanceName(cfg, name);
        // The module need not terminate a name that fills the buffer.
        cur.instance_name = QString::fromUtf8(name, int(qstrnlen(name, sizeof(name))));
    }
    return code;
}

// Each setter runs only while the earlier ones succeeded, the write last;
// 0 or the failed code. The UTF-8 copies of the passwords are wiped here.
int writeIfaceSettings(t_m730_hnd hnd, t_n730_eth_config_hnd cfg, const M730DevPlugin::IfaceEdit &edit)
{
    // The setters only change the handle. Nothing reaches the module until the write at the end
    // sends the whole handle.
    int code = N730_EthConfigSetIPv4Addr(cfg, edit.ipAddr);
    if (code == 0)
        code = N730_EthConfigSetIPv4Mask(cfg, edit.ipMask);
    if (code == 0)
        code = N730_EthConfigSetIPv4Gate(cfg, edit.ipGate);
    if (code == 0)
        code = N730_EthConfigSetEnabled(cfg, boolArg(edit.ethEnabled));
    if (code == 0)
        code = N730_EthConfigSetAutoIPEnabled(cfg, boolArg(edit.autoIpEnabled));
    if (code == 0)
        code = N730_EthConfigSetUserMACEnabled(cfg, boolArg(edit.userMacEnabled));
    // Anything but a whole address leaves the module's own.
    if (code == 0 && edit.userMac.size() == DevIfaceConfigDialog::Config::MAC_ADDR_LEN)
        code = N730_EthConfigSetUserMac(cfg, reinterpret_cast<const uint8_t *>(edit.userMac.constData()));
    if (code == 0) {
        const QByteArray name = SvcInstanceNameValidator::toLimitedUtf8(edit.instanceName);
        code = N730_EthConfigSetInstanceName(cfg, name.constData());
    }
    if (code == 0 && edit.setNewPass) {
        // A new password is stored in the handle only when the user asked to set one.
        QByteArray newPass = edit.newPass.toUtf8();
        code = N730_EthConfigSetNewPassword(cfg, newPass.constData());
        SecretText::wipe(newPass);
    }
    if (code == 0) {
        QByteArray passwd = edit.passwd.toUtf8();
        // The write is authorised with the current password the user typed, not the new one.
        code = N730_EthConfigWrite(hnd, cfg, passwd.constData());
        SecretText::wipe(passwd);
    }
    return code;
}

// The module's settings `cur` with what the user entered over them; the
// passwords are left out.
DevIfaceConfigDialog::Config enteredIfaceSettings(const DevIfaceConfigDialog::Config &cur,
                                                  const M730DevPlugin::IfaceEdit &edit)
{
    // Starting from `cur` keeps what the edit does not carry, such as the factory MAC.
    DevIfaceConfigDialog::Config ret = cur;
    ret.ip_addr = edit.ipAddr;
    ret.ip_netmask = edit.ipMask;
    ret.ip_gateway = edit.ipGate;
    ret.eth_en = edit.ethEnabled;
    ret.auto_ip_en = edit.autoIpEnabled;
    ret.user_mac_en = edit.userMacEnabled;
    // Same rule as the write: a user MAC of any other length keeps the value that was read.
    if (edit.userMac.size() == DevIfaceConfigDialog::Config::MAC_ADDR_LEN)
        memcpy(ret.user_mac, edit.userMac.constData(), DevIfaceConfigDialog::Config::MAC_ADDR_LEN);
    ret.instance_name = edit.instanceName;
    return ret;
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

// Decides whether an action is offered. Configuration and asynchronous I/O are offered for every
// device handed in.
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
        // A P730, or any other type, leaves `mdev` null, so both actions are refused for it.
        if (QSharedPointer<KvMeas::N730> n730 = dev.objectCast<KvMeas::N730>())
            mdev = n730;
        else if (QSharedPointer<KvMeas::R36> r36 = dev.objectCast<KvMeas::R36>())
            mdev = r36;
        return mdev && !mdev->adcIsRunning();
    }
    }
    // Any other action type is not offered.
    return false;
}

void M730DevPlugin::actionExec(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev,
                               QWidget *parent) const
{
    switch (type) {
    case ActionTypeDevConfig:
        // A device that is not an m730 gets no dialog and no message.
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
    // Modal; the dialog is destroyed when this method returns.
    M730ConfigDialog dlg(parent, dev);
    dlg.exec();
}

void M730DevPlugin::execAsyncIoDialog(QSharedPointer<KvMeas::m730> dev, QWidget *parent) const
{
    M730AsyncIoDialog dlg(parent, dev);
    dlg.exec();
}

// Fills `edit` from the dialog only on acceptance. On cancel it returns false and leaves `edit` as
// it was, so a retry can still show the last entries.
bool M730DevPlugin::execIfaceConfigDialog(const DevIfaceConfigDialog::Config &shown, bool edited, IfaceEdit &edit,
                                          QWidget *parent) const
{
    DevIfaceConfigDialog dlg(shown, parent, ifaceDialogFlags);
    if (edited)
        dlg.markAsEdited();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    edit.ipAddr = dlg.ipAddr();
    edit.ipMask = dlg.ipMask();
    edit.ipGate = dlg.ipGate();
    edit.ethEnabled = dlg.ethIfaceEnabled();
    edit.autoIpEnabled = dlg.autoIPEnabled();
    edit.userMacEnabled = dlg.userMacEnabled();
    edit.userMac = dlg.userMac();
    edit.instanceName = dlg.instanceName();
    edit.setNewPass = dlg.setNewPassReq();
    edit.newPass = dlg.newPass();
    edit.passwd = dlg.passwd();
    return true;
}

// Overwrites both password strings held in the edit.
void M730DevPlugin::IfaceEdit::wipePasswords()
{
    SecretText::wipe(newPass);
    SecretText::wipe(passwd);
}

bool M730DevPlugin::execFirmwareDialog(const QStringList &args, QWidget *parent) const
{
    // The loader's wait time is passed on. The result is the dialog's own success flag, whatever
    // exec returned.
    TarvoDialog dialog(parent, args, loaderFinishWaitMs);
    dialog.exec();
    return dialog.succeeded();
}

// Runs the read–edit–write cycle on the module's Ethernet settings. Failed reads end it with a
// message; a refused write starts it over.
KvMeas::Error M730DevPlugin::devIfaceConfig(QSharedPointer<KvMeas::Device> dev, QWidget *parent) const
{
    const QSharedPointer<KvMeas::m730> mdev = dev.objectCast<KvMeas::m730>();
    if (!mdev)
        return KvMeas::StdErrors::InvalidParameter();
    const t_m730_hnd hnd = mdev->devHandle();

    // A refused write (a mistyped password, say) brings the dialog back with
    // what the user entered, until a write succeeds or the user cancels.
    IfaceEdit edit;
    // `retry` marks that an earlier write was refused; `refused` keeps that write's error code.
    bool retry = false;
    bool written = false;
    int code = 0;
    int refused = 0;
    for (;;) {
        // Read afresh for every attempt: a handle that a refused write
        // leaves behind may still carry that attempt's new password.
        const t_n730_eth_config_hnd cfg = N730_EthConfigCreate();
        // Creation failure ends everything at once, since no handle needs freeing.
        if (!cfg) {
            // Said, not skipped: the user asked for the settings.
            const KvMeas::Error err = KvMeas::m730::error(M730_ERR_MEMORY);
            KvMeasStudio::PlainMessageBox::critical(parent, tr("Read interface configuration"),
                                                    tr("Cannot read interface configuration: %1").arg(err.msg()));
            return err;
        }
        bool again = false;
        code = N730_EthConfigRead(hnd, cfg);
        // A failed read ends the loop, because `again` stays false.
        if (code != 0) {
            KvMeasStudio::PlainMessageBox::critical(parent, tr("Read interface configuration"),
                                                    tr("Cannot read interface configuration: %1")
                                                        .arg(KvMeas::m730::error(code).msg()));
        } else {
            DevIfaceConfigDialog::Config cur;
            code = readIfaceSettings(cfg, cur);
            if (code != 0) {
                KvMeasStudio::PlainMessageBox::critical(parent, tr("Get interface parameters"),
                                                        tr("Cannot get interface parameters: %1")
                                                            .arg(KvMeas::m730::error(code).msg()));
            } else if (execIfaceConfigDialog(retry ? enteredIfaceSettings(cur, edit) : cur, retry, edit, parent)) {
                code = writeIfaceSettings(hnd, cfg, edit);
                // Wiped right after the write, refused or not, so no password outlives the
                // attempt.
                edit.wipePasswords();
                if (code != 0) {
                    const KvMeas::Error err = KvMeas::m730::error(code);
                    KvMeasStudio::PlainMessageBox::critical(parent, tr("Write interface configuration"),
                                                            tr("Cannot write interface configuration: Error %1: %2")
                                                                .arg(QString::number(err.errorCode()), err.msg()));
                    refused = code;
                    // Loops back to read afresh and show the dialog again.
                    again = true;
                } else {
                    written = true;
                    KvMeasStudio::PlainMessageBox::information(parent, tr("Write interface configuration"),
                                                               tr("Interface configuration was written successfully"));
                }
            }
        }
        // Freed on every pass, before any retry creates a new handle.
        N730_EthConfigFree(cfg);
        if (!again)
            break;
        retry = true;
    }
    // Example: the first write is refused with code 5 and the user cancels the second dialog.
    // `code` is then 0 from the fresh read, `written` is false, so 5 is reported rather than
    // success.
    if (code == 0 && !written)
        code = refused;

    // The module may now answer at another address or under another name.
    if (written && dev->iface() == KvMeas::Device::InterfaceEthernet)
        refreshDevicesUnlessRunning();
    return KvMeas::m730::error(code);
}

// Shows why the switch was not made and returns a user-type error with code -1.
KvMeas::Error M730DevPlugin::bootloaderRefused(const QString &reason, QWidget *parent) const
{
    showSwitchFailure(reason, parent);
    return KvMeas::Error(-1, reason, KvMeas::Error::ERRTYPE_USER);
}

void M730DevPlugin::showSwitchFailure(const QString &reason, QWidget *parent) const
{
    // File names and the module API's texts are shown as they are, never as markup.
    KvMeasStudio::PlainMessageBox::critical(parent, tr("Switch to bootloader"),
                                            tr("Cannot switch device to bootloader: %1").arg(reason));
}

void M730DevPlugin::showWriteFailure(const QString &reason, QWidget *parent) const
{
    KvMeasStudio::PlainMessageBox::critical(parent, tr("Firmware update"), tr("Cannot write firmware: %1").arg(reason));
}

// Empty when the file exists, is a regular file and opens for reading; otherwise a reason worded
// to follow "Cannot …: ". The test file is closed when `f` goes out of scope.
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

// Empty when the address can name the module for the loader; otherwise the reason.
QString M730DevPlugin::addressProblem(const KvMeas::m730 &mdev, const QHostAddress &addr)
{
    // No address, or one that names no single host: the loader would wait
    // in vain while the module sat in its bootloader.
    if (addr.isNull())
        return tr("the module's IP address cannot be read");
    if (addr == QHostAddress(QHostAddress::AnyIPv4) || addr == QHostAddress(QHostAddress::Broadcast)
        || addr.isMulticast())
        return tr("the loader cannot reach %1 at the address %2").arg(mdev.devStr(), addr.toString());
    return QString();
}

// Returns an absolute path, or an empty string on cancel. The setting "firmwareDir" actually holds
// the last chosen file path, which becomes the dialog's starting point; it is left unchanged on
// cancel.
QString M730DevPlugin::chooseFirmwareFile(QWidget *parent) const
{
    KvMeas::AppSettings settings;
    settings.beginGroup(QStringLiteral("DevPlugins"));
    settings.beginGroup(QStringLiteral("m730"));
    const QString lastFile = settings.value(QStringLiteral("firmwareDir")).toString();
    const QString chosen = QFileDialog::getOpenFileName(
        parent, tr("Choice of firmware file"), lastFile,
        tr("Firmware files") + QStringLiteral("(*.bin);;") + tr("All files") + QStringLiteral("(*.*)"));
    if (chosen.isEmpty())
        return QString();
    // Absolute, so the loader can never read the path as an option.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    settings.setValue(QStringLiteral("firmwareDir"), file);
    return file;
}

// Every check that can fail is made before the switch to the bootloader; once the switch is made,
// the loader runs whatever its outcome.
KvMeas::Error M730DevPlugin::devUpdateFirmware(QSharedPointer<KvMeas::Device> dev, QWidget *parent) const
{
    const QSharedPointer<KvMeas::m730> mdev = dev.objectCast<KvMeas::m730>();
    if (!mdev)
        return KvMeas::StdErrors::InvalidParameter();
    // An Ethernet entry known only by its IP address that could not be opened cannot be switched,
    // so it goes straight to the loader.
    if (!mdev->isOpened() && mdev->iface() == KvMeas::Device::InterfaceEthernet
        && KvMeas::m730Resolver::resolver()->isIpAddrDevice(mdev.data()))
        return updateUnopenedEntry(mdev, parent);

    const QString file = chooseFirmwareFile(parent);
    if (file.isEmpty())
        return KvMeas::Error::Success();
    // The module cannot leave its bootloader without a loader run that
    // succeeds, so nothing is switched for a file the loader could not take.
    const QString fileProblem = firmwareFileProblem(file);
    if (!fileProblem.isEmpty())
        return bootloaderRefused(fileProblem, parent);

    // Loader arguments naming the module: its serial, if any, then the transport.
    QStringList target;
    // The loader looks the module up by the serial number it reports, not
    // by the text cleaned for display.
    if (!mdev->recordSerial().isEmpty())
        target << QStringLiteral("--serial=") + mdev->recordSerial();
    const bool ethernet = mdev->iface() == KvMeas::Device::InterfaceEthernet;
    // An interface other than USB or Ethernet adds no transport argument.
    if (mdev->iface() == KvMeas::Device::InterfaceUSB) {
        target << QStringLiteral("usb");
    } else if (ethernet) {
        QHostAddress addr;
        if (const QSharedPointer<KvMeas::N730> n730 = mdev.objectCast<KvMeas::N730>())
            addr = n730->ipAddr();
        else if (const QSharedPointer<KvMeas::R36> r36 = mdev.objectCast<KvMeas::R36>())
            addr = r36->ipAddr();
        const QString addrProblem = addressProblem(*mdev, addr);
        if (!addrProblem.isEmpty())
            return bootloaderRefused(addrProblem, parent);
        // The address option comes before the "tftp" transport word.
        target << QStringLiteral("--tftp-ip-addr=") + addr.toString() << QStringLiteral("tftp");
    }
    // Checked last, still before switching, so a missing loader never strands the module in its
    // bootloader.
    if (QStandardPaths::findExecutable(QString::fromLatin1(loaderName)).isEmpty())
        return bootloaderRefused(tr("firmware loader tarvo not found"), parent);

    // After a failed switch the module stays open and nothing more is done.
    const int code = N730_SwitchToBootloader(mdev->devHandle());
    if (code != 0) {
        const KvMeas::Error err = KvMeas::m730::error(code);
        showSwitchFailure(err.msg(), parent);
        return err;
    }
    // The module's handle is closed once it is in its bootloader.
    mdev->close();

    // The module needs a moment to come up in its bootloader on the network.
    if (ethernet)
        waitProcessingEvents(2000);
    // Success is returned once the switch has happened; writeFirmware reports its own outcome to
    // the user.
    writeFirmware(mdev, target, file, parent);
    return KvMeas::Error::Success();
}

// Writes firmware to a module assumed to sit in its bootloader, using the address stored in the
// device entry. No switch or close is made.
KvMeas::Error M730DevPlugin::updateUnopenedEntry(QSharedPointer<KvMeas::m730> mdev, QWidget *parent) const
{
    // The module's own address is out of reach while it cannot be opened;
    // the entry's is the one the loader needs.
    const QHostAddress addr = mdev->recordIpAddr();
    // The question defaults to No; a refusal ends without an error.
    if (!KvMeasStudio::PlainMessageBox::question(
            parent, tr("Firmware update"),
            tr("%1 at the address %2 cannot be opened. It may be in its bootloader, waiting for firmware.\n\n"
               "Write firmware to it without switching it to the bootloader?")
                .arg(mdev->devStr(), addr.toString()),
            QMessageBox::No))
        return KvMeas::Error::Success();

    const QString file = chooseFirmwareFile(parent);
    if (file.isEmpty())
        return KvMeas::Error::Success();
    // The checks are chained, so the first problem found is the one shown and returned.
    QString problem = firmwareFileProblem(file);
    if (problem.isEmpty())
        problem = addressProblem(*mdev, addr);
    if (problem.isEmpty() && QStandardPaths::findExecutable(QString::fromLatin1(loaderName)).isEmpty())
        problem = tr("firmware loader tarvo not found");
    if (!problem.isEmpty()) {
        showWriteFailure(problem, parent);
        return KvMeas::Error(-1, problem, KvMeas::Error::ERRTYPE_USER);
    }

    QStringList target;
    if (!mdev->recordSerial().isEmpty())
        target << QStringLiteral("--serial=") + mdev->recordSerial();
    // Only the TFTP transport applies, since the entry is an Ethernet one.
    target << QStringLiteral("--tftp-ip-addr=") + addr.toString() << QStringLiteral("tftp");
    writeFirmware(mdev, target, file, parent);
    return KvMeas::Error::Success();
}

// Runs the loader and keeps offering further runs while the module cannot be found opened again,
// or after a failed run.
void M730DevPlugin::writeFirmware(QSharedPointer<KvMeas::m730> mdev, const QStringList &target, QString file,
                                  QWidget *parent) const
{
    // Fixed options plus the module's type name. The full argument list is target, then these,
    // then the file last.
    const QStringList tail{QStringLiteral("-r"), QStringLiteral("--recovery"), QStringLiteral("--hash"),
                           QStringLiteral("--con-time=5000"),
                           QStringLiteral("--devname=") + mdev->devTypeInfo()->deviceTypeName()};
    bool written = execFirmwareDialog(target + tail + QStringList{file}, parent);
    // The refresh after the last successful run is done.
    bool refreshed = false;
    // A module left in its bootloader leaves the USB list: from inside the
    // application, only another run of the loader brings it back, also after
    // a run that the loader reported as a success.
    for (;;) {
        // Refreshes once per successful run. A false result, meaning the module is back or the
        // tree is busy, ends here without any offer.
        if (written && !refreshed) {
            refreshed = true;
            if (!refreshAfterLoader(mdev, true))
                return;
        }
        // Only the wording differs between a failed run and a successful run whose module was not
        // found.
        const QString offer = written
            ? tr("The loader reported that the firmware of %1 was written successfully, but the module is not "
                 "listed again. It may still be in its bootloader. While it is there, a module on USB is not "
                 "listed, and writing firmware again from here is the only way back to it.\n\n"
                 "Write firmware again now?")
            : tr("The firmware update of %1 did not end successfully. The module may stay in its bootloader "
                 "until firmware is written to it. While it is there, a module on USB is not listed, and "
                 "writing firmware again from here is the only way back to it.\n\n"
                 "Write firmware again now?");
        // The question defaults to Yes; a refusal ends the loop.
        if (!KvMeasStudio::PlainMessageBox::question(parent, tr("Firmware update"), offer.arg(mdev->devStr()),
                                                     QMessageBox::Yes))
            break;
        file = chooseFirmwareFile(parent);
        if (file.isEmpty())
            break;
        const QString problem = firmwareFileProblem(file);
        if (!problem.isEmpty()) {
            showWriteFailure(problem, parent);
            // An unusable file brings the offer back instead of running the loader.
            continue;
        }
        written = execFirmwareDialog(target + tail + QStringList{file}, parent);
        // Cleared, so the next pass refreshes after a successful run.
        refreshed = false;
    }
    // A final refresh after a failed last run. A successful one was already refreshed in the loop.
    if (!written)
        refreshAfterLoader(mdev, false);
}

// Refreshes the list unless a run is in progress. Returns true only after a successful run whose
// module is not found opened in the new list; a refresh is also made after a failed run, but then
// false is returned.
bool M730DevPlugin::refreshAfterLoader(const QSharedPointer<KvMeas::m730> &mdev, bool succeeded)
{
    KvMeasStudio::DeviceTree *tree = KvMeasStudio::Environment::instance()->deviceTree();
    if (!tree || tree->runInProgress())
        return false;
    tree->refreshDeviceList(true);
    if (!succeeded)
        return false;
    const QString serial = mdev->serial();
    for (const QSharedPointer<KvMeas::Device> &dev : tree->devlist()) {
        // Matches the same object, or a device of the same name and serial. With an empty serial,
        // only the object itself matches.
        const bool same = dev == mdev || (!serial.isEmpty() && dev->name() == mdev->name() && dev->serial() == serial);
        if (same && dev->isOpened())
            return false;
    }
    KvMeas::Log::instance()->warning(
        tr("%1 is not listed again after its firmware update: it may still be in its bootloader").arg(mdev->devStr()));
    return true;
}

// The refresh is skipped, not deferred, while a run is in progress.
void M730DevPlugin::refreshDevicesUnlessRunning()
{
    // A refresh closes every device, the running ones too.
    KvMeasStudio::DeviceTree *tree = KvMeasStudio::Environment::instance()->deviceTree();
    if (tree && !tree->runInProgress())
        tree->refreshDeviceList(true);
}

// Waits about `ms` milliseconds while keeping events delivered, by running short nested event
// loops until the deadline passes.
void M730DevPlugin::waitProcessingEvents(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        // Each slice lasts the remaining time clamped to 1–100 ms. For example, 2000 ms gives
        // about 20 slices of 100 ms, with the last shorter if time has drifted.
        QTimer::singleShot(int(qBound<qint64>(1, deadline.remainingTime(), 100)), &loop, SLOT(quit()));
        loop.exec();
    }
}

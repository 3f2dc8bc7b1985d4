/*
 * Tests DevIfaceConfigDialog. They cover which form rows each flag set shows in the main and the
 * additional layout, and how a config record appears in the fields. They also check how the OK
 * button and the green or red edit styles follow field validity. On OK, an unedited dialog closes
 * rejected without asking. An edited one asks through ConfigPasswordDialog when
 * FlagPasswordRequired is set and through a yes/no message box otherwise, after which the getters
 * return the entered values. Widgets are found by object name with namedChild, and the modal
 * prompts are answered by the queued replies given to ModalDialogDriver and ModalAnswerer and
 * counted with count().
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "ConfigPasswordDialog.h"
#include "DevIfaceConfigDialog.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "TypeText.h"

using Dlg = DevIfaceConfigDialog;

namespace {

// What the module family's plug-in shows: all but the interface choice.
const int pluginFlags = Dlg::FlagPasswordRequired | Dlg::FlagShowFactoryMac | Dlg::FlagShowUserMac |
                        Dlg::FlagShowAutoIP | Dlg::FlagShowSetPassword | Dlg::FlagShowEthEnable |
                        Dlg::FlagShowSvcInstanceName;

// Compared as literal strings with the style the dialog sets on a valid (green) or invalid (red)
// edit.
const QString green = QStringLiteral("QLineEdit { color: darkGreen }");
const QString red = QStringLiteral("QLineEdit { color: darkRed }");

Dlg::Config sampleConfig()
{
    Dlg::Config cfg;
    cfg.eth_en = true;
    cfg.iface = Dlg::DevIfaceTCP;
    cfg.ip_addr = 0xC0A8010A;    // 192.168.1.10
    cfg.ip_netmask = 0xFFFFFF00; // 255.255.255.0
    cfg.ip_gateway = 0xC0A80101; // 192.168.1.1
    cfg.auto_ip_en = false;
    const quint8 factory[] = {0x02, 0x73, 0x00, 0x00, 0x05, 0x00};
    const quint8 user[] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::copy(factory, factory + 6, cfg.factory_mac);
    std::copy(user, user + 6, cfg.user_mac);
    cfg.user_mac_en = false;
    cfg.instance_name = QStringLiteral("lab module");
    return cfg;
}

QLineEdit *edit(Dlg &dlg, const char *name)
{
    return KvTest::namedChild<QLineEdit>(&dlg, name);
}

QCheckBox *check(Dlg &dlg, const char *name)
{
    return KvTest::namedChild<QCheckBox>(&dlg, name);
}

// Takes any QDialog, so it serves both this dialog and the password prompt.
QPushButton *okButton(QDialog &dlg)
{
    return KvTest::namedChild<QDialogButtonBox>(&dlg, "buttonBox")->button(QDialogButtonBox::Ok);
}

// A row with no label item adds an empty string, so the list length always equals the row count.
QStringList rowLabels(QFormLayout *form)
{
    QStringList labels;
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem *item = form->itemAt(r, QFormLayout::LabelRole);
        labels << (item ? qobject_cast<QLabel *>(item->widget())->text() : QString());
    }
    return labels;
}

} // namespace

class TestDevIfaceConfigDialog : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheFlags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("mainRows");
        QTest::addColumn<QStringList>("additionalRows");
        // The rows shown when no flag is set.
        const QStringList addresses{"Device IP address", "IP subnet mask", "IP Gateway"};
        QTest::newRow("family plug-in")
            << pluginFlags
            << QStringList{"Enable Ethernet interface", "Device IP address", "IP subnet mask", "IP Gateway",
                           "Get IP-paramtes automatically", "Device instance name"}
            << QStringList{"Factory MAC-address", "Enable user MAC-address", "User MAC-address", "Set new password",
                           "New password", "Repeat new password"};
        QTest::newRow("main rows only") << 0 << addresses << QStringList();
        // FlagShowDeviceReset and FlagPasswordRequired add no form row; only the interface row
        // goes before the addresses.
        QTest::newRow("interface, reset and password prompt")
            << int(Dlg::FlagShowInterface | Dlg::FlagShowDeviceReset | Dlg::FlagPasswordRequired)
            << QStringList{"Device interface"} + addresses << QStringList();
        QTest::newRow("factory MAC only") << int(Dlg::FlagShowFactoryMac) << addresses
                                          << QStringList{"Factory MAC-address"};
    }

    void rowsFollowTheFlags()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, mainRows);
        QFETCH(QStringList, additionalRows);
        Dlg dlg(sampleConfig(), nullptr, flags);
        QCOMPARE(rowLabels(KvTest::namedChild<QFormLayout>(&dlg, "paramsLout")), mainRows);
        QCOMPARE(rowLabels(KvTest::namedChild<QFormLayout>(&dlg, "additionalParamsLout")), additionalRows);
        // The additional section is hidden exactly when it has no rows.
        QCOMPARE(!KvTest::namedChild<QWidget>(&dlg, "additionalParams")->isHidden(), !additionalRows.isEmpty());
        // Without its flag the widget is not just hidden: findChild finds no such child at all.
        QCOMPARE(dlg.findChild<QComboBox *>("devIfaceBox") != nullptr, bool(flags & Dlg::FlagShowInterface));
        QCOMPARE(dlg.findChild<QLineEdit *>("userMacEdit") != nullptr, bool(flags & Dlg::FlagShowUserMac));
        QCOMPARE(dlg.windowTitle(), QString("Device Interface Settings"));
    }

    void showsTheRecord()
    {
        Dlg dlg(sampleConfig(), nullptr, pluginFlags);
        QCOMPARE(edit(dlg, "ipAddrEdit")->text(), QString("192.168.1.10"));
        QCOMPARE(edit(dlg, "ipNetmaskEdit")->text(), QString("255.255.255.0"));
        QCOMPARE(edit(dlg, "ipGateEdit")->text(), QString("192.168.1.1"));
        QCOMPARE(edit(dlg, "instanceNameEdit")->text(), QString("lab module"));
        QCOMPARE(edit(dlg, "factoryMacEdit")->text(), QString("02:73:00:00:05:00"));
        QVERIFY(edit(dlg, "factoryMacEdit")->isReadOnly());
        QCOMPARE(edit(dlg, "factoryMacEdit")->font().family(), QString("Monospace"));
        QCOMPARE(edit(dlg, "userMacEdit")->text(), QString("00:1a:2b:3c:4d:5e"));
        QVERIFY(check(dlg, "enableEthernetCheck")->isChecked());
        QVERIFY(!check(dlg, "autoIPEnCheck")->isChecked());
        QVERIFY(!check(dlg, "userMacCheck")->isChecked());
        QVERIFY(!check(dlg, "newPassSetCheck")->isChecked());
        for (const char *name : {"newPassEdit", "newPassRepeatEdit"}) {
            QVERIFY(!edit(dlg, name)->isEnabled());
            QVERIFY(edit(dlg, name)->text().isEmpty());
            QCOMPARE(edit(dlg, name)->echoMode(), QLineEdit::Password);
        }
        // The sample record is valid, so the dialog starts green with OK enabled.
        QCOMPARE(edit(dlg, "ipAddrEdit")->styleSheet(), green);
        QVERIFY(okButton(dlg)->isEnabled());

        Dlg::Config other = sampleConfig();
        // An interface value the combo box lists no entry for shows "Unknown interface" and keeps
        // OK disabled.
        other.iface = Dlg::DevIfaces(7);
        Dlg withInterface(other, nullptr, Dlg::FlagShowInterface);
        QCOMPARE(KvTest::namedChild<QComboBox>(&withInterface, "devIfaceBox")->currentText(),
                 QString("Unknown interface"));
        QVERIFY(!okButton(withInterface)->isEnabled());
    }

    void okFollowsTheFields()
    {
        // Each case builds a fresh dialog from sampleConfig, applies its edit, then checks the OK
        // state and the style of one edit. An empty style means the edit carries no colour.
        struct Case {
            const char *name;
            int flags;
            std::function<void(Dlg &)> edit;
            bool ok;
            const char *marked; // edit whose colour is checked
            QString style;
        };
        // An all-zero gateway passes while an empty one fails. A user MAC with five pairs fails
        // even though its checkbox is off.
        const Case cases[] = {
            {"incomplete address", pluginFlags, [](Dlg &d) { KvTest::retypeText(edit(d, "ipAddrEdit"), "192.168.1."); },
             false, "ipAddrEdit", red},
            {"incomplete mask", pluginFlags, [](Dlg &d) { KvTest::retypeText(edit(d, "ipNetmaskEdit"), "255.255"); }, false,
             "ipNetmaskEdit", red},
            {"empty gateway", pluginFlags, [](Dlg &d) { KvTest::retypeText(edit(d, "ipGateEdit"), ""); }, false, "ipGateEdit",
             red},
            {"all-zero gateway", pluginFlags, [](Dlg &d) { KvTest::retypeText(edit(d, "ipGateEdit"), "0.0.0.0"); }, true,
             "ipGateEdit", green},
            {"five MAC pairs while the user MAC is off", pluginFlags,
             [](Dlg &d) { KvTest::retypeText(edit(d, "userMacEdit"), "00:1a:2b:3c:4d"); }, false, "userMacEdit", red},
            {"new passwords differ", pluginFlags,
             [](Dlg &d) {
                 check(d, "newPassSetCheck")->setChecked(true);
                 KvTest::typeText(edit(d, "newPassEdit"), "abc");
                 KvTest::typeText(edit(d, "newPassRepeatEdit"), "abd");
             },
             false, "newPassRepeatEdit", red},
            {"new passwords differ, then not set", pluginFlags,
             [](Dlg &d) {
                 check(d, "newPassSetCheck")->setChecked(true);
                 KvTest::typeText(edit(d, "newPassEdit"), "abc");
                 // Unchecking after a mismatch clears the repeat edit's style and enables OK
                 // again.
                 check(d, "newPassSetCheck")->setChecked(false);
             },
             true, "newPassRepeatEdit", QString()},
            {"new passwords match", pluginFlags,
             [](Dlg &d) {
                 check(d, "newPassSetCheck")->setChecked(true);
                 KvTest::typeText(edit(d, "newPassEdit"), "abc");
                 KvTest::typeText(edit(d, "newPassRepeatEdit"), "abc");
             },
             true, "newPassRepeatEdit", green},
            {"interface chosen", Dlg::FlagShowInterface,
             [](Dlg &d) { KvTest::namedChild<QComboBox>(&d, "devIfaceBox")->setCurrentText("USB"); }, true,
             "ipAddrEdit", green},
            {"interface unknown", Dlg::FlagShowInterface,
             [](Dlg &d) { KvTest::namedChild<QComboBox>(&d, "devIfaceBox")->setCurrentText("Unknown interface"); },
             false, "ipAddrEdit", green},
        };
        // A fresh dialog per case, so no earlier edit or style carries over.
        for (const Case &c : cases) {
            Dlg dlg(sampleConfig(), nullptr, c.flags);
            c.edit(dlg);
            QVERIFY2(okButton(dlg)->isEnabled() == c.ok, c.name);
            QVERIFY2(edit(dlg, c.marked)->styleSheet() == c.style, c.name);
            // With the password rows shown, both password edits must be enabled exactly while
            // newPassSetCheck is checked.
            if (c.flags & Dlg::FlagShowSetPassword) {
                const bool set = check(dlg, "newPassSetCheck")->isChecked();
                QVERIFY2(edit(dlg, "newPassEdit")->isEnabled() == set, c.name);
                QVERIFY2(edit(dlg, "newPassRepeatEdit")->isEnabled() == set, c.name);
            }
        }
    }

    void okWithoutEdits()
    {
        // Created before any dialog, so every prompt or box that OK opens is answered and counted.
        KvTest::ModalAnswerer boxes;
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;
        for (int flags : {pluginFlags, 0}) {
            Dlg dlg(sampleConfig(), nullptr, flags);
            dlg.show();
            okButton(dlg)->click();
            // Nothing changed: OK closes the dialog rejected and opens no prompt or box.
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(!dlg.isVisible());
        }
        QCOMPARE(prompt.count(), 0);
        QCOMPARE(boxes.count(), 0);

        // Values marked as edits not yet written go on as they are.
        Dlg kept(sampleConfig(), nullptr, pluginFlags);
        // markAsEdited makes unchanged values count as edits, so the prompt comes up and an
        // accepted prompt accepts the dialog.
        kept.markAsEdited();
        kept.show();
        prompt.queueAccept();
        okButton(kept)->click();
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(kept.result(), int(QDialog::Accepted));
    }

    void passwordPrompt()
    {
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;
        Dlg dlg(sampleConfig(), nullptr, pluginFlags);
        dlg.show();
        KvTest::retypeText(edit(dlg, "ipAddrEdit"), "192.168.1.11");

        // Cancelled: the dialog stays, with the edit.
        prompt.queueReject();
        okButton(dlg)->click();
        QCOMPARE(prompt.count(), 1);
        QVERIFY(dlg.isVisible());
        QCOMPARE(edit(dlg, "ipAddrEdit")->text(), QString("192.168.1.11"));

        // Runs while the prompt is open: checks its title and masked echo, types a password with
        // non-ASCII characters, then clicks the prompt's OK.
        prompt.queue([](ConfigPasswordDialog *p) {
            QCOMPARE(p->windowTitle(), QString("Changes saving"));
            QLineEdit *pass = KvTest::namedChild<QLineEdit>(p, "passEdit");
            QCOMPARE(pass->echoMode(), QLineEdit::Password);
            KvTest::typeText(pass, QString::fromUtf8("pa55-ключ"));
            okButton(*p)->click();
        });
        okButton(dlg)->click();
        QCOMPARE(prompt.count(), 2);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.passwd(), QString::fromUtf8("pa55-ключ"));
        QCOMPARE(dlg.ipAddr(), 0xC0A8010Bu);

        // No password set in the module: an empty one is passed on.
        Dlg empty(sampleConfig(), nullptr, pluginFlags);
        empty.show();
        check(empty, "autoIPEnCheck")->setChecked(true);
        // Accepted without typing, so an empty password is passed on.
        prompt.queueAccept();
        okButton(empty)->click();
        QCOMPARE(empty.result(), int(QDialog::Accepted));
        QVERIFY(empty.passwd().isEmpty());
        QVERIFY(empty.autoIPEnabled());
    }

    void confirmationWithoutPassword()
    {
        // Without FlagPasswordRequired a yes/no box replaces the prompt. Yes accepts and No
        // rejects, the dialog closes either way, and the password stays empty.
        const int flags = Dlg::FlagShowAutoIP;
        for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
            KvTest::ModalAnswerer boxes;
            boxes.queueButton(answer);
            Dlg dlg(sampleConfig(), nullptr, flags);
            dlg.show();
            check(dlg, "autoIPEnCheck")->setChecked(true);
            okButton(dlg)->click();
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.last().title, QString("Changes saving"));
            QCOMPARE(boxes.last().text, QString("Write new device settings?"));
            QCOMPARE(dlg.result(), int(answer == QMessageBox::Yes ? QDialog::Accepted : QDialog::Rejected));
            QVERIFY(!dlg.isVisible());
            QVERIFY(dlg.passwd().isEmpty());
        }
    }

    void gettersAfterAccepting()
    {
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;
        Dlg::Config cfg = sampleConfig();
        // As the module has it: shown and written back unchanged.
        cfg.instance_name = QStringLiteral("lab.module");
        Dlg dlg(cfg, nullptr, pluginFlags);
        dlg.show();
        KvTest::retypeText(edit(dlg, "ipAddrEdit"), "010.001.002.099");
        // Hex case is ignored: the mixed-case text gives the same six bytes as the lowercase form.
        KvTest::retypeText(edit(dlg, "userMacEdit"), "00:1A:2b:3C:4d:5E");
        check(dlg, "userMacCheck")->setChecked(true);
        check(dlg, "enableEthernetCheck")->setChecked(false);
        check(dlg, "newPassSetCheck")->setChecked(true);
        KvTest::typeText(edit(dlg, "newPassEdit"), "n3w");
        KvTest::typeText(edit(dlg, "newPassRepeatEdit"), "n3w");
        prompt.queueAccept();
        okButton(dlg)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        QCOMPARE(dlg.ipAddr(), 0x0A010263u);
        QCOMPARE(dlg.ipMask(), 0xFFFFFF00u);
        QCOMPARE(dlg.ipGate(), 0xC0A80101u);
        QCOMPARE(dlg.userMac(), QByteArray::fromHex("001a2b3c4d5e"));
        QVERIFY(dlg.userMacEnabled());
        QVERIFY(!dlg.ethIfaceEnabled());
        QVERIFY(!dlg.autoIPEnabled());
        QCOMPARE(dlg.instanceName(), QString("lab.module"));
        QVERIFY(dlg.setNewPassReq());
        QCOMPARE(dlg.newPass(), QString("n3w"));
        // With no interface row shown, devIface() returns 0.
        QCOMPARE(dlg.devIface(), 0);

        // Rows that are not shown.
        Dlg bare(cfg, nullptr, 0);
        QVERIFY(bare.ethIfaceEnabled());
        QVERIFY(!bare.autoIPEnabled());
        QVERIFY(!bare.userMacEnabled());
        QVERIFY(bare.userMac().isEmpty());
        QVERIFY(bare.instanceName().isEmpty());
        QVERIFY(!bare.setNewPassReq());
        QVERIFY(bare.newPass().isEmpty());
    }

    void macText()
    {
        // Each byte is written as two lowercase hex digits, with pairs joined by macSeparator().
        const quint8 mac[] = {0x00, 0x1a, 0xb0, 0x0c, 0xff, 0x5e};
        QCOMPARE(Dlg::macStr(mac), QString("00:1a:b0:0c:ff:5e"));
        QCOMPARE(Dlg::macSeparator(), QChar(':'));
    }
};

QTEST_MAIN(TestDevIfaceConfigDialog)
#include "tst_DevIfaceConfigDialog.moc"

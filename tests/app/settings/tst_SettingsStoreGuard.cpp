/*
 * Checks SettingsStoreGuard against a store file in the sandbox. storeFileName must name the file
 * QSettings uses, and setAsideIfRefused must return an empty string for a missing or accepted
 * store. A refused store is renamed beside itself with a .refused- suffix, and the returned
 * warning names both paths and the reason. When the folder forbids the rename, the file stays, but
 * QSettings no longer uses it.
 */
#include <QtTest>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "AppIdentity.h"
#include "FileText.h"
#include "SettingsSandbox.h"
#include "SettingsStoreGuard.h"

using KvMeasStudio::SettingsStoreGuard;
using KvTest::readFile;
using KvTest::writeFile;

namespace {

// A store whose value is a serialized variant, which the file check refuses.
const QByteArray bomb("[General]\nlang=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n");

} // namespace

class TestSettingsStoreGuard : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;

    // Lists the entries next to the store that carry the .refused- suffix, system entries
    // included.
    QStringList asideFiles() const
    {
        const QFileInfo store(SettingsStoreGuard::storeFileName());
        return store.dir().entryList({store.fileName() + ".refused-*"}, QDir::AllEntries | QDir::System);
    }

private slots:
    void initTestCase() { KvMeasStudio::AppIdentity::apply(); }
    void init() { m_sandbox = new KvTest::SettingsSandbox; }
    void cleanup() { delete m_sandbox; }

    void findsTheStoreWithoutReadingIt()
    {
        // Written directly and then read through the default QSettings, so the computed name must
        // match the file Qt opens.
        writeFile(SettingsStoreGuard::storeFileName(), "[General]\nlang=ru\n");
        QCOMPARE(QSettings().fileName(), SettingsStoreGuard::storeFileName());
        QCOMPARE(QSettings().value("lang").toString(), QString("ru"));
    }

    void leavesAnAcceptedOrMissingStoreAlone()
    {
        // With no store at all, there is no warning, and no store file is created.
        QVERIFY(SettingsStoreGuard::setAsideIfRefused().isEmpty());
        QVERIFY(!QFileInfo::exists(SettingsStoreGuard::storeFileName()));

        // A store written by QSettings is accepted and left in place with its value.
        QSettings().setValue("lang", "ru");
        QVERIFY(SettingsStoreGuard::setAsideIfRefused().isEmpty());
        QCOMPARE(QSettings().value("lang").toString(), QString("ru"));
        QVERIFY(asideFiles().isEmpty());
    }

    void setsARefusedStoreAside()
    {
        const QString store = SettingsStoreGuard::storeFileName();
        // The store was in use before it was damaged.
        QSettings().setValue("lang", "en");
        // Damaged after use: afterward QSettings must find no keys at all, not even the earlier
        // lang value.
        writeFile(store, bomb);

        const QString warning = SettingsStoreGuard::setAsideIfRefused();
        QCOMPARE(asideFiles().size(), 1);
        const QString aside = QFileInfo(store).dir().filePath(asideFiles().first());
        QVERIFY2(warning.contains(store) && warning.contains(aside) && warning.contains("serialized object"),
                 qPrintable(warning));
        // The aside file holds the damaged bytes unchanged.
        QCOMPARE(readFile(aside), bomb);
        QVERIFY(!QFileInfo::exists(store));
        QVERIFY(QSettings().allKeys().isEmpty());

        // Damaged again within the same second: the first one stays.
        writeFile(store, bomb + "x=1\n");
        // A second refused store gets its own aside name, and the first aside file keeps its
        // bytes.
        QVERIFY(!SettingsStoreGuard::setAsideIfRefused().isEmpty());
        QCOMPARE(asideFiles().size(), 2);
        QCOMPARE(readFile(aside), bomb);
    }

    void aStoreThatCannotBeMovedIsNotRead()
    {
        const QString store = SettingsStoreGuard::storeFileName();
        writeFile(store, bomb);
        const QString folder = QFileInfo(store).absolutePath();
        // Read and execute only, so the store cannot be renamed out of the folder.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile probe(folder + "/probe");
        const bool writable = probe.open(QIODevice::WriteOnly);
        if (writable) {
            probe.remove();
            // Permissions are restored before skipping, so the sandbox can remove the folder.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this process writes into folders without write permission");
        }
        const QString warning = SettingsStoreGuard::setAsideIfRefused();
        // Restored before any check, since a failing check returns and would leave the folder
        // locked.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(warning.contains("cannot be set aside"), qPrintable(warning));
        QCOMPARE(readFile(store), bomb);
        // The damaged file is left as it was, and QSettings now uses another file, which holds no
        // keys.
        QVERIFY(QSettings().fileName() != store);
        QVERIFY(QSettings().allKeys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettingsStoreGuard)
#include "tst_SettingsStoreGuard.moc"

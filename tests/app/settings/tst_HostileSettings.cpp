/*
 * Builds hostile settings files and places each one either as the application's settings store or
 * where the store's ConfigFile entry points, then starts the real MainWindow. For a refused file
 * it checks the logged warning. A refused store must be set aside under a .refused- name, with
 * defaults used instead. A refused configuration file must leave the store's own values in place,
 * and the window must fit the screen. After closing, the application starts again and must accept
 * the store written at the close.
 */
#include <QtTest>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QToolBar>

#include "AppIdentity.h"
#include "Environment.h"
#include "FileText.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ProcessPlugin.h"
#include "SettingsSandbox.h"
#include "SettingsStoreGuard.h"

using namespace KvMeasStudio;
using KvTest::writeFile;

namespace {

// How place lays out the content: a plain file, a file inside a directory created at the name, or
// a file with all permissions removed.
enum class Shape { File, Directory, Unreadable };

// Bitwise reflected CRC-32 with an all-ones start value and a final complement, the checksum PNG
// stores after each chunk. The mask 0u - (crc & 1u) is all ones only when the low bit is set, so
// the polynomial is applied only then.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Every byte as a hex escape, as Qt's INI reader takes it back.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes)
        out += "\\x" + QByteArray::number(quint8(c), 16);
    return out;
}

// A stored image whose PNG header claims 16000 x 16000 pixels (1 GB once
// decoded); the pixel data is that of a 1 x 1 image.
QByteArray imageBomb()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        // Streams the image as a variant with the Qt_4_0 stream version, the one QSettings uses
        // for @Variant values.
        out.setVersion(QDataStream::Qt_4_0);
        out << QVariant(image);
    }
    // Finds the PNG header chunk inside the serialized image; without it the row cannot be built,
    // so the test aborts.
    const int ihdr = payload.indexOf("IHDR");
    if (ihdr < 0)
        qFatal("no PNG header in a stored image");
    // Four bytes of chunk type and thirteen of data: the width sits at offsets 4 to 7 and the
    // height at 8 to 11, both big-endian.
    QByteArray header = payload.mid(ihdr, 4 + 13);
    for (int field : {4, 8}) {
        header[field] = 0;
        header[field + 1] = 0;
        // 16000 is 0x3E80, so each field becomes the bytes 00 00 3E 80.
        header[field + 2] = char(16000 >> 8);
        header[field + 3] = char(16000 & 0xff);
    }
    // The checksum covers type and data, so it is recomputed and written big-endian into the four
    // bytes after the header; the image then passes a CRC check and only its size is false.
    const quint32 crc = crc32(header);
    payload.replace(ihdr, header.size(), header);
    for (int i = 0; i < 4; ++i)
        payload[ihdr + header.size() + i] = char(crc >> (24 - 8 * i));
    // The stored image becomes the value of the DeviceTree plugin's Enabled key.
    return "[KvMeasEnviroment]\nProcessPlugins\\DeviceTree\\Enabled=@Variant(" + escaped(payload) + ")\n";
}

QByteArray manyKeys()
{
    QByteArray text("[KvMeasEnviroment]\n");
    // Each line has 54 fixed bytes plus the number's digits, and the digits of 0 to 299 999 add 1
    // 688 890 bytes. With the header that makes 17 888 909 bytes, over the 16 777 216 bytes of 16
    // MiB.
    for (int i = 0; i < 300000; ++i)
        text += "DeviceTree\\Devices\\N730, " + QByteArray::number(i) + ", USB\\Adc\\Channels\\1\\Avg=128\n";
    return text;
}

QByteArray randomBytes()
{
    // A fixed seed makes the 64 KiB the same in every run.
    QRandomGenerator gen(20170517);
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

QByteArray recursionKeys()
{
    // Devices followed by 1000 levels named d, far past the 16-level limit named in the expected
    // warning.
    QByteArray deep("DeviceTree\\Devices");
    for (int i = 0; i < 1000; ++i)
        deep += "\\d";
    // Two keys with empty levels, a plain key and the deep key come first. The SpectrumPlugin
    // switch comes after them, and its false value shows that the rest of the file was still read.
    return "[KvMeasEnviroment]\n"
           "DeviceTree\\Devices\\N730\\x//=1\n"
           "DeviceTree\\Devices\\N730\\\\\\y=2\n"
           "DeviceTree\\Devices\\N730\\selected=false\n"
           + deep + "\\k=3\n"
           "ProcessPlugins\\SpectrumPlugin\\Enabled=false\n";
}

} // namespace

// Hostile files, each once as the application settings store and once as
// the remembered configuration file, loaded by the real main window.
class TestHostileSettings : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;

    // Every start must expose the window, log the start message, answer no modal dialog and keep
    // the window inside the screen's available area, which the huge window size row tests.
    void startApp()
    {
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        QVERIFY(m_log->contains(KvMeas::LogLevel::Info, "Application started"));
        QCOMPARE(m_answerer->count(), 0);
        const QRect available = m_win->screen()->availableGeometry();
        QVERIFY(available.contains(QRect(m_win->pos(), m_win->size())));
    }

    void closeApp()
    {
        // Closed before deletion so the window's close handling runs; the restart in hostileFile
        // takes the store written then.
        m_win->close();
        delete m_win;
        m_win = nullptr;
    }

    // Looks the plugin up by name in the Environment singleton; the tests use it to see which
    // Enabled value was taken.
    static bool pluginEnabled(const char *name) { return Environment::instance()->plugin(name)->procEnabled(); }

    int warnings(const QString &fragment) const { return m_log->matching(KvMeas::LogLevel::Warning, fragment).size(); }

    // Puts the hostile content at name; false when the row cannot be shown here.
    bool place(const QString &name, const QByteArray &text, Shape shape)
    {
        if (shape == Shape::Directory) {
            // The name becomes a directory with the content in a file inside it, so the path
            // exists but is not a regular file.
            QDir().mkpath(name);
            writeFile(name + "/inside", text);
            return true;
        }
        writeFile(name, text);
        if (shape == Shape::Unreadable) {
            QFile::setPermissions(name, QFileDevice::Permissions());
            QFile probe(name);
            return !probe.open(QIODevice::ReadOnly);
        }
        return true;
    }

private slots:
    void initTestCase() { AppIdentity::apply(); }

    void init()
    {
        // A fresh sandbox, modal answerer and log spy for each row, so no store, dialog count or
        // log line carries over between rows.
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
    }

    void cleanup()
    {
        // The window is deleted here as well, in case a failed check returned before closeApp.
        delete m_win;
        m_win = nullptr;
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
    }

    void hostileFile_data()
    {
        QTest::addColumn<bool>("asStore");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("refusal"); // fragment of the reason, empty when accepted
        QTest::addColumn<QString>("warning"); // a warning of an accepted file, if any

        // configRefusal is initialized from refusal, which is declared before it, so a row with
        // five values uses one reason for both placements.
        struct Row {
            const char *name;
            QByteArray text;
            Shape shape;
            QString refusal;
            QString warning;
            // Only a configuration file must be in the settings format: the
            // store is where the application writes its settings anyway.
            QString configRefusal = refusal;
        };
        const QString serialized = QStringLiteral("holds a serialized object");
        const QString foreign = QStringLiteral("holds no configuration of this application");
        // Huge window size, random bytes and empty file are accepted as the store but refused as a
        // configuration file through their sixth value.
        const QList<Row> rows = {
            {"recursion keys", recursionKeys(), Shape::File, QString(), "nested deeper than 16 levels were not loaded"},
            {"variant bomb", "[KvMeasEnviroment]\nProcessPlugins\\DeviceTree\\Enabled=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n",
             Shape::File, serialized, QString()},
            {"image variant bomb", imageBomb(), Shape::File, serialized, QString()},
            // Both hold no configuration tree, which a configuration file must.
            {"huge window size", "[MainWindow]\nsize=@Size(40000 40000)\npos=@Point(40000 -40000)\n", Shape::File,
             QString(), QString(), foreign},
            {"300 000 keys", manyKeys(), Shape::File, "larger than 16 MiB", QString()},
            {"random bytes", randomBytes(), Shape::File, QString(), QString(), "not in the settings format"},
            {"empty file", QByteArray(), Shape::File, QString(), QString(), foreign},
            {"directory", "k=1\n", Shape::Directory, "not a regular file", QString()},
            {"no read permission", "k=1\n", Shape::Unreadable, "cannot be read", QString()},
        };
        for (const Row &row : rows) {
            for (bool asStore : {true, false}) {
                // Each row appears twice, and the refusal column takes configRefusal only for the
                // configuration file.
                QTest::addRow("%s as the %s", row.name, asStore ? "settings store" : "configuration file")
                    << asStore << row.text << int(row.shape) << (asStore ? row.refusal : row.configRefusal)
                    << row.warning;
            }
        }
    }

    void hostileFile()
    {
        QFETCH(bool, asStore);
        QFETCH(QByteArray, text);
        QFETCH(int, shape);
        QFETCH(QString, refusal);
        QFETCH(QString, warning);
        // An empty refusal means the file must be accepted.
        const bool refused = !refusal.isEmpty();
        const QString store = SettingsStoreGuard::storeFileName();
        const QString cfgFile = m_sandbox->filePath("hostile.kvmeascfg");

        if (asStore) {
            if (!place(store, text, Shape(shape)))
                QSKIP("this process reads files without read permission");
        } else {
            {
                // The store names the configuration file and holds a deselected device and a
                // disabled DeviceTree, values that must survive a refused file. The scope writes
                // them out before the window starts.
                QSettings set;
                set.setValue("ConfigFile", cfgFile);
                set.setValue("Devices/N730, 7, USB/selected", false);
                set.setValue("KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled", false);
            }
            if (!place(cfgFile, text, Shape(shape)))
                QSKIP("this process reads files without read permission");
        }

        startApp();

        const QString setAside = QStringLiteral("set aside as");
        const QString notRead = QStringLiteral("Cannot read configuration file \"%1\"").arg(cfgFile);
        if (asStore) {
            // Exactly one set-aside warning for a refused store, and none for an accepted one.
            QCOMPARE(warnings(setAside), refused ? 1 : 0);
            if (refused) {
                // Named both files and why; the damaged one is kept.
                const auto msg = m_log->matching(KvMeas::LogLevel::Warning, setAside).first();
                QVERIFY2(msg->text().contains(store) && msg->text().contains(refusal), qPrintable(msg->text()));
                // The aside copy sits next to the store with a .refused- suffix; exactly one may
                // exist, and the warning must name it.
                const QStringList aside = QFileInfo(store).dir().entryList({QFileInfo(store).fileName() + ".refused-*"},
                                                                            QDir::AllEntries);
                QCOMPARE(aside.size(), 1);
                QVERIFY(msg->text().contains(aside.first()));
                // With the store set aside, defaults apply: DeviceTree is enabled and the window
                // is 800 x 600, shrunk to the screen when the screen is smaller.
                QVERIFY(pluginEnabled("DeviceTree"));
                QCOMPARE(m_win->size(), QSize(800, 600).boundedTo(m_win->screen()->availableGeometry().size()));
            }
        } else {
            // A refused configuration file is logged once as a warning on its name, with the
            // reason in the text.
            QCOMPARE(warnings(notRead), refused ? 1 : 0);
            if (refused) {
                QVERIFY2(m_log->matching(KvMeas::LogLevel::Warning, notRead).first()->text().contains(refusal),
                         qPrintable(m_log->matching(KvMeas::LogLevel::Warning, notRead).first()->text()));
                // The store's own tree instead, and no file in the tool bar.
                QVERIFY(!pluginEnabled("DeviceTree"));
                QVERIFY(m_win->findChild<QToolBar *>("toolBar")->findChild<QLineEdit *>()->text().isEmpty());
            } else {
                // An accepted file's path is shown in the tool bar's line edit.
                QCOMPARE(m_win->findChild<QToolBar *>("toolBar")->findChild<QLineEdit *>()->text(), cfgFile);
            }
        }
        if (!warning.isEmpty()) {
            QCOMPARE(warnings(warning), 1);
            // The rest of the file was read.
            QVERIFY(!pluginEnabled("SpectrumPlugin"));
        }
        closeApp();

        // After a refused configuration file, the close must not overwrite the store's ConfigFile
        // or the values placed before the start.
        if (!asStore && refused) {
            QSettings set;
            QCOMPARE(set.value("ConfigFile").toString(), cfgFile);
            QCOMPARE(set.value("Devices/N730, 7, USB/selected"), QVariant(false));
            QCOMPARE(set.value("KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled"), QVariant(false));
        }

        // Whatever was read, the store written at the close is taken again.
        m_log->clear();
        // The log was cleared first, so any set-aside warning counted here comes from this second
        // start.
        startApp();
        QCOMPARE(warnings(setAside), 0);
        closeApp();
    }
};

QTEST_MAIN(TestHostileSettings)
#include "tst_HostileSettings.moc"

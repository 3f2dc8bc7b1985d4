/*
 * Tests DataBlockFile::write, which stores per-channel blocks as interleaved little-endian
 * doubles, and the main window's Save data block command that uses it after a run on fake modules.
 * Expected bytes are built independently by le(). Failures are provoked with a lowered file size
 * limit, the full device and paths that cannot be opened. Each test gets a fresh settings sandbox
 * and a ModalAnswerer that records every dialog and box and answers file dialogs from a queue. The
 * run tests start a MainWindow, tick the fake devices into its tree, trigger Start, wait until
 * AdcBlockReceivePlugin holds a last block per channel, then trigger Stop before saving.
 */
#include <QtTest>
#include <QAction>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <csignal>

#include "AppIdentity.h"
#include "DataBlock.h"
#include "DataBlockFile.h"
#include "DataPathRig.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "proc/AdcBlockReceivePlugin.h"

using namespace KvMeasStudio;
using DataPathRig::frames;
using DataPathRig::makeDevice;

namespace {
// The upper bound for every wait on the run's threads; the QTRY macros poll until it expires.
const int timeoutMs = 60000;
using Blocks = QList<QSharedPointer<DataBlock> >;
} // namespace
// Lets a list of blocks serve as a column of test data.
Q_DECLARE_METATYPE(Blocks)
namespace {

QSharedPointer<DataBlock> block(const QVector<double> &values)
{
    // A block with no channel info, starting at 0 with a dt of 0.001; the file layout depends only
    // on its values.
    return QSharedPointer<DataBlock>(new DataBlock(QSharedPointer<ChannelInfo>(), values, 0, 0.001));
}

// The little-endian bytes of a double, put together without the code under test.
QByteArray le(double v)
{
    quint64 bits;
    // memcpy reads the double's bit pattern without breaking aliasing rules, so NaN, -0.0 and
    // denormals keep their exact bits.
    std::memcpy(&bits, &v, sizeof bits);
    QByteArray ret;
    for (int i = 0; i < 8; ++i)
        ret.append(char((bits >> (8 * i)) & 0xff));
    return ret;
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    // The placeholder matches no expected contents, so a missing file fails the comparison instead
    // of passing as empty data.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Lowers the largest file this process may write while it lives; a larger
// write then fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The handler is replaced before the limit is lowered, and the old one is kept for the
        // destructor.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        // Only the soft limit is lowered; isSet lets the test fail outright rather than pass
        // without a limit in force.
        m_set = setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit()
    {
        // Restores the limit and then the handler, the reverse of the order they were set in.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old;
    void (*m_oldHandler)(int);
    bool m_set = false;
};
} // namespace

// The data block file: its layout, its failures, and the Save data block
// command after a run on fake modules.
class TestDataBlockFile : public QObject {
    Q_OBJECT
private:
    // Created in init and deleted in cleanup for each test; m_win is set only by the run tests.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    MainWindow *m_win = nullptr;

    static AdcBlockReceivePlugin *blockPlugin()
    {
        // The cast gives null if no plug-in is registered under that name or it has another type.
        return qobject_cast<AdcBlockReceivePlugin *>(Environment::instance()->plugin("AdcBlockReceivePlugin"));
    }

    void startApp(const QList<QSharedPointer<DataPathRig::FakeDevice> > &devs)
    {
        // The window is exposed before the devices are listed, then the fake devices are placed
        // ticked in the application's device tree.
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        DataPathRig::selectDevices(Environment::instance()->deviceTree(), devs);
    }

    void trigger(const char *action) { m_win->findChild<QAction *>(action)->trigger(); }

    void saveDataBlock(const QString &file)
    {
        m_answerer->clear();
        m_answerer->queueFile(file);
        trigger("actionSaveDataBlock");
        // Exactly two modals are expected: the file dialog, answered with the queued name, and
        // then the result box.
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->seen().at(0).title, QString("Saving data block"));
        QCOMPARE(m_answerer->seen().at(0).nameFilters, QStringList("*.bin"));
    }

private slots:
    void initTestCase()
    {
        AppIdentity::apply();
        // The C locale keeps number text the same on every machine.
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
    }

    void cleanup()
    {
        if (m_win)
            m_win->close();
        delete m_win;
        // m_win is reset so the next test's cleanup neither closes nor deletes it again.
        m_win = nullptr;
        delete m_answerer;
        delete m_sandbox;
    }

    void layout_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double tiny = std::numeric_limits<double>::denorm_min();
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<QByteArray>("expected");
        // Frames are cut to the shortest block, 3 samples, and written frame by frame: 1.5 and
        // 2.5, then -0.0 and NaN, then the denormal and 1e308; the extra 7 and 8 are dropped.
        QTest::newRow("shortest block decides") << Blocks{block({1.5, -0.0, tiny}), block({2.5, nan, 1e308, 7, 8})}
                                                << le(1.5) + le(2.5) + le(-0.0) + le(nan) + le(tiny) + le(1e308);
        // With a single channel the file is just its values in order.
        QTest::newRow("one channel") << Blocks{block({-3.25, 0.1})} << le(-3.25) + le(0.1);
    }

    void layout()
    {
        QFETCH(Blocks, blocks);
        QFETCH(QByteArray, expected);
        const QString file = m_sandbox->filePath("block.bin");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A 100-byte file is already there; the expected contents show it is replaced entirely,
        // not overwritten only at its start.
        old.write(QByteArray(100, 'x'));
        old.close();
        QCOMPARE(DataBlockFile::write(file, blocks), DataBlockFile::Written);
        QCOMPARE(contents(file), expected);
    }

    // Nothing in common to write: no file is made and an old one keeps its
    // contents.
    void noFrameLeavesTheFileAlone_data()
    {
        QTest::addColumn<Blocks>("blocks");
        QTest::newRow("no channel") << Blocks{};
        // A null block in any channel leaves no common frame, and so does an empty block in the
        // last row.
        QTest::newRow("a channel without block") << Blocks{block({1, 2}), Blocks::value_type()};
        QTest::newRow("no channel with a block") << Blocks{Blocks::value_type(), Blocks::value_type()};
        QTest::newRow("an empty block") << Blocks{block({1, 2}), block({})};
    }

    void noFrameLeavesTheFileAlone()
    {
        QFETCH(Blocks, blocks);
        // frameCount gives 0 for every row, and write then returns NoData without creating a file
        // or truncating an old one.
        QCOMPARE(DataBlockFile::frameCount(blocks), 0);
        const QString absent = m_sandbox->filePath("absent.bin");
        QCOMPARE(DataBlockFile::write(absent, blocks), DataBlockFile::NoData);
        QVERIFY(!QFile::exists(absent));

        const QString old = m_sandbox->filePath("old.bin");
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(le(42.0));
        f.close();
        QCOMPARE(DataBlockFile::write(old, blocks), DataBlockFile::NoData);
        QCOMPARE(contents(old), le(42.0));
    }

    void failedWriteLeavesNoFile()
    {
        const QString file = m_sandbox->filePath("block.bin");
        QString why;
        {
            // 64 KiB is far below the 800000 bytes of 100000 doubles, so the write fails partway
            // through.
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.isSet());
            QCOMPARE(DataBlockFile::write(file, {block(QVector<double>(100000, 1.0))}, &why), DataBlockFile::WriteFailed);
        }
        QVERIFY(!why.isEmpty());
        // The failed write leaves a reason and removes the partly written file.
        QVERIFY(!QFile::exists(file));

        // /dev/full opens but fails every write with ENOSPC, whose text is checked; the device
        // itself must not be removed like a failed file.
        QCOMPARE(DataBlockFile::write("/dev/full", {block({1, 2})}, &why), DataBlockFile::WriteFailed);
        QCOMPARE(why, QString("No space left on device"));
        QVERIFY(QFile::exists("/dev/full"));

        // A directory cannot be opened for writing, which gives NotOpened rather than WriteFailed.
        QCOMPARE(DataBlockFile::write(m_sandbox->path(), {block({1, 2})}, &why), DataBlockFile::NotOpened);
    }

    void fileOfAFinishedRun()
    {
        // 25 ms blocks: 25 samples of A's two channels at 1 kHz, 50 of B's at 2 kHz.
        auto a = makeDevice("A", {0, 3}, 1000);
        // Two devices give three channels: A's 0 and 3, then B's 1.
        auto b = makeDevice("B", {1}, 2000);
        // A's values are 0.5 V per channel position plus 1 mV per sample.
        a->pushRecvWords(frames(2, 100, [](int c, int i) { return 0.5 * c + i * 0.001; }));
        b->pushRecvWords(frames(1, 200, [](int, int i) { return -1 - i * 0.002; }));
        startApp({a, b});
        trigger("actionStart");
        // Waits until each of the three channels has a last block.
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().size() == 3 && blockPlugin()->lastDataBlocks().at(0) &&
                                     blockPlugin()->lastDataBlocks().at(1) && blockPlugin()->lastDataBlocks().at(2),
                                 timeoutMs);
        trigger("actionStop");
        const Blocks last = blockPlugin()->lastDataBlocks();
        // With 25 ms blocks A's channel holds 25 samples and B's, at 2 kHz, holds 50; the file
        // takes the shortest, so 25 frames.
        QCOMPARE(last.at(0)->values().size(), 25);
        QCOMPARE(last.at(2)->values().size(), 50);

        const QString file = m_sandbox->filePath("run.bin");
        saveDataBlock(file);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Information);
        QCOMPARE(m_answerer->last().title, QString("Saving data block"));
        QCOMPARE(m_answerer->last().text, QString("Data block was saved successfully"));
        QByteArray expected;
        // Within each frame the channels follow in order: 25 frames of 3 values of 8 bytes, 600
        // bytes in all.
        for (int f = 0; f < 25; ++f) {
            for (int c = 0; c < 3; ++c)
                expected += le(last.at(c)->values().at(f));
        }
        QCOMPARE(contents(file).size(), 25 * 3 * 8);
        QCOMPARE(contents(file), expected);
    }

    void channelWithoutBlockHasNoData()
    {
        // B never completes a block: there is no frame to save, and no save
        // dialog is offered.
        auto a = makeDevice("A", {0}, 1000);
        // No words are pushed for B, so it never fills a block.
        auto b = makeDevice("B", {0}, 1000);
        a->pushRecvWords(frames(1, 100, [](int, int i) { return i * 0.001; }));
        startApp({a, b});
        trigger("actionStart");
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().value(0), timeoutMs);
        trigger("actionStop");
        // The list still has an entry for B, but it is null.
        QCOMPARE(blockPlugin()->lastDataBlocks().size(), 2);
        QVERIFY(!blockPlugin()->lastDataBlocks().value(1));

        m_answerer->clear();
        m_answerer->queueFile(m_sandbox->filePath("empty.bin"));
        trigger("actionSaveDataBlock");
        // Only the error box appears: the missing data is found before any file dialog, and no
        // file is created.
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().kind, KvTest::ModalSeen::MessageBox);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Error"));
        QCOMPARE(m_answerer->last().text, QString("No data to save!"));
        QVERIFY(!QFile::exists(m_sandbox->filePath("empty.bin")));
    }

    void commandFailures()
    {
        auto a = makeDevice("A", {0}, 1000);
        a->pushRecvWords(frames(1, 100, [](int, int i) { return i * 0.001; }));
        startApp({a});
        trigger("actionStart");
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().value(0), timeoutMs);
        trigger("actionStop");

        // The dialog completes a name without a suffix, so the full device
        // is reached through a link with one.
        const QString full = m_sandbox->filePath("full.bin");
        QVERIFY(QFile::link("/dev/full", full));
        saveDataBlock(full);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Error"));
        // The failure text appends the system's reason after a colon.
        QCOMPARE(m_answerer->last().text, QString("Cannot write data block to file: No space left on device"));
        // Plain text keeps a file name or reason from being read as markup.
        QCOMPARE(m_answerer->last().textFormat, Qt::PlainText);

        // A file that cannot be opened: the box names it and says why.
        const QList<QPair<QString, QString> > unopenable{
            {m_sandbox->path(), "Is a directory"},
            {m_sandbox->filePath("gone/block.bin"), "No such file or directory"},
        };
        for (const auto &place : unopenable) {
            saveDataBlock(place.first);
            QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
            QCOMPARE(m_answerer->last().title, QString("Error"));
            // The box gives the path and the system reason, each on its own line.
            QCOMPARE(m_answerer->last().text,
                     QString("Cannot open file for write!\nFile: %1\nReason: %2").arg(place.first, place.second));
            QCOMPARE(m_answerer->last().textFormat, Qt::PlainText);
        }
        // The save must not create the missing parent folder.
        QVERIFY(!QFileInfo::exists(m_sandbox->filePath("gone")));

        // A cancelled dialog writes nothing and says nothing.
        m_answerer->clear();
        // With nothing queued the dialog is the only modal seen; no message box follows the
        // cancel.
        trigger("actionSaveDataBlock");
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().kind, KvTest::ModalSeen::FileDialog);
    }
};

QTEST_MAIN(TestDataBlockFile)
#include "tst_DataBlockFile.moc"

/*
 * Checks how a FakeDevice's receiver and sender move words in whole frames. Receiver tests build a
 * started device whose frame is 3 words, queue words or an error with pushRecvWords or
 * pushRecvError, and read back through receive; words short of a frame stay kept until later words
 * complete it. Sender tests set a frame size, queue how many words the device will accept with
 * pushSendAccept, then call putFrames or flushData and compare sentWords, which lists every
 * accepted word in order. LogSpy captures the error lines written when a device read or write
 * fails.
 */
#include <QtTest>

#include "FakeDevice.h"
#include "LogSpy.h"

using namespace KvMeasTest;
using KvMeas::DevAdc;
using KvMeas::Error;
using KvMeas::LogLevel;
using KvMeas::StdErrors;

namespace {

// Returns count consecutive values starting at from; seq(100, 7) is 100 to 106, and a count of 0
// gives an empty vector.
QVector<unsigned> seq(unsigned from, int count)
{
    QVector<unsigned> v;
    for (int i = 0; i < count; ++i)
        v.append(from + static_cast<unsigned>(i));
    return v;
}

} // namespace

class TestDeviceFrameTransfer : public QObject {
    Q_OBJECT
private:
    FakeDeviceTypeInfo m_type;
    // Parent of the devices; declared after the type, so they go before it.
    QObject m_devices;

    // A device with channels 1, 4 and 9 enabled and the ADC started, so frames are 3 words.
    FakeDevice *startedDevice()
    {
        // Parented to m_devices, so each device made here is deleted with the test object rather
        // than by the test.
        auto *dev = new FakeDevice(&m_type, QString(), &m_devices);
        FakeDeviceConfig cfg(&m_type);
        // Channel 0 is switched off explicitly so that only channels 1, 4 and 9 make up a frame.
        cfg.adcSetChEnabled(0, false);
        cfg.adcSetChEnabled(1, true);
        cfg.adcSetChEnabled(4, true);
        cfg.adcSetChEnabled(9, true);
        dev->configure(&cfg);
        dev->adcStart();
        return dev;
    }

    // Asks the receiver for up to size words and copies the n words it hands back. n starts at a
    // nonzero value, so an empty result shows that getFrames itself set n to 0.
    QVector<unsigned> receive(FakeDevice *dev, int size, Error *err = nullptr)
    {
        unsigned *frame = nullptr;
        unsigned n = 12345;
        const Error e = dev->receiver().getFrames(size, 0, &frame, &n);
        if (err)
            *err = e;
        QVector<unsigned> ret;
        for (unsigned i = 0; i < n; ++i)
            ret.append(frame[i]);
        return ret;
    }

private slots:
    // Frame size 3: of 7 words, two frames (100 to 105) go out and 106 is kept. Once 107 to 111
    // are added, 106 plus five new words make two frames again. The device is asked for 9 words
    // and then for 5, because the kept word already counts toward the second request of 6.
    void receiverHoldsBackIncompleteFrames()
    {
        FakeDevice *dev = startedDevice();
        QCOMPARE(dev->receiver().frameSize(), 3);
        dev->pushRecvWords(seq(100, 7));
        QCOMPARE(receive(dev, 9), seq(100, 6));
        QCOMPARE(dev->receiver().keptWordsCnt(), 1);

        dev->pushRecvWords(seq(107, 5));
        QCOMPARE(receive(dev, 6), seq(106, 6));
        QCOMPARE(dev->recvRequests(), (QVector<unsigned>{9, 5}));
    }

    // Two words are less than one frame, so nothing is returned and channel 1 stays NoData; only
    // the third word, which completes a frame, makes the enabled channels Ok and the others
    // Disabled.
    void receiverMarksEnabledChannelsOnlyOnWholeFrames()
    {
        FakeDevice *dev = startedDevice();
        dev->pushRecvWords(seq(1, 2));
        QCOMPARE(receive(dev, 9), QVector<unsigned>());
        QCOMPARE(dev->adcGetChStatus(1, false), DevAdc::ChStatusNoData);

        dev->pushRecvWords(seq(3, 1));
        QCOMPARE(receive(dev, 9), seq(1, 3));
        for (int ch = 0; ch < m_type.channels; ++ch) {
            const bool enabled = ch == 1 || ch == 4 || ch == 9;
            QCOMPARE(dev->adcGetChStatus(ch, false), enabled ? DevAdc::ChStatusOk : DevAdc::ChStatusDisabled);
        }
    }

    // Words 16 and 17 are kept after the first read. The failed read returns no words, passes the
    // device error through, logs one error and keeps both words, so with 4 more words the next
    // read gives 16 to 21.
    void failedReadKeepsHeldBackWordsInOrder()
    {
        FakeDevice *dev = startedDevice();
        KvTest::LogSpy log;
        dev->pushRecvWords(seq(10, 8)); // two frames and two words held back
        QCOMPARE(receive(dev, 9), seq(10, 6));

        const Error fail(-9, QStringLiteral("link lost"), Error::ERRTYPE_DEVNATIVE_M730);
        dev->pushRecvError(fail);
        Error err;
        QCOMPARE(receive(dev, 9, &err), QVector<unsigned>());
        QCOMPARE(err, fail);
        QCOMPARE(dev->receiver().keptWordsCnt(), 2);
        QCOMPARE(log.atLevel(LogLevel::Error).size(), 1);
        QCOMPARE(log.atLevel(LogLevel::Error)[0]->text(), QString("FakeDev: Data receive error"));

        dev->pushRecvWords(seq(18, 4));
        QCOMPARE(receive(dev, 9), seq(16, 6));
    }

    // A request of 2 words cannot hold one 3-word frame, so it fails with InvalidParameter before
    // the device is asked for anything.
    void receiveRequestSmallerThanFrameFails()
    {
        FakeDevice *dev = startedDevice();
        Error err;
        QCOMPARE(receive(dev, 2, &err), QVector<unsigned>());
        QCOMPARE(err, StdErrors::InvalidParameter());
        QVERIFY(dev->recvRequests().isEmpty());
    }

    // The expected volts are the words divided by 1000, with -500 read as a signed value; the
    // fourth word is an incomplete frame, so n is 3 although there is room for 6.
    void adcDataAreWholeFramesInVolts()
    {
        FakeDevice *dev = startedDevice();
        dev->pushRecvWords(QVector<unsigned>{1000, static_cast<unsigned>(-500), 250, 7});
        double data[6] = {};
        unsigned n = 0;
        QVERIFY(dev->adcGetData(data, 6, 0, 0, &n).isSuccess());
        QCOMPARE(n, 3u);
        QCOMPARE(data[0], 1.0);
        QCOMPARE(data[1], -0.5);
        QCOMPARE(data[2], 0.25);
    }

    // With frame size 100 and 30 words accepted, the whole block counts as taken and 70 words are
    // kept. Accepting 20 more leaves 50 kept and returns SendBusy without taking the new block.
    // The third call sends the 50 kept words first and then all 100 new ones.
    void senderCompletesPartlySentFrames()
    {
        FakeDevice dev(&m_type);
        auto &sender = dev.sender();
        sender.setFrameSize(100);
        dev.pushSendAccept(30);
        unsigned taken = 0;
        QVERIFY(sender.putFrames(seq(0, 100).constData(), 100, 10, &taken).isSuccess());
        QCOMPARE(taken, 100u);
        QCOMPARE(sender.unsentWordsCnt(), 70u);

        // Only part of the kept words goes out: the new block is not tried.
        dev.pushSendAccept(20);
        QCOMPARE(sender.putFrames(seq(1000, 100).constData(), 100, 10, &taken), StdErrors::SendBusy());
        QCOMPARE(taken, 0u);
        QCOMPARE(sender.unsentWordsCnt(), 50u);

        QVERIFY(sender.putFrames(seq(1000, 100).constData(), 100, 10, &taken).isSuccess());
        QCOMPARE(taken, 100u);
        QCOMPARE(sender.unsentWordsCnt(), 0u);
        QCOMPARE(dev.sentWords(), seq(0, 100) + seq(1000, 100));
    }

    void senderReportsUntakenBlockAsBusy()
    {
        FakeDevice dev(&m_type);
        auto &sender = dev.sender();
        sender.setFrameSize(4);
        // With nothing accepted, neither 4-word frame is taken and nothing is kept; taken starts
        // at 99 so the test can see that the call writes 0.
        dev.pushSendAccept(0);
        unsigned taken = 99;
        QCOMPARE(sender.putFrames(seq(0, 8).constData(), 8, 10, &taken), StdErrors::SendBusy());
        QCOMPARE(taken, 0u);
        QCOMPARE(sender.unsentWordsCnt(), 0u);

        // A send that ends inside the second frame takes both frames.
        dev.pushSendAccept(5);
        // Of the 8 words, 5 are sent, so 3 words of the second frame are kept until flushData
        // sends them.
        QVERIFY(sender.putFrames(seq(0, 8).constData(), 8, 10, &taken).isSuccess());
        QCOMPARE(taken, 8u);
        QCOMPARE(sender.unsentWordsCnt(), 3u);
        QVERIFY(sender.flushData(10).isSuccess());
        QCOMPARE(dev.sentWords(), seq(0, 8));
    }

    void senderEdgeCases()
    {
        FakeDevice dev(&m_type);
        auto &sender = dev.sender();
        KvTest::LogSpy log;

        // Nothing kept: flushing does not touch the device.
        QVERIFY(sender.flushData(10).isSuccess());
        QVERIFY(dev.calls().isEmpty());

        // No frame in progress: new words are refused, nothing is divided by zero.
        sender.setFrameSize(0);
        unsigned taken = 99;
        QCOMPARE(sender.putFrames(seq(0, 4).constData(), 4, 10, &taken), StdErrors::InvalidParameter());
        QCOMPARE(taken, 0u);
        QVERIFY(dev.calls().isEmpty());

        // A failed device write is logged and changes no kept words.
        sender.setFrameSize(4);
        dev.pushSendAccept(1);
        QVERIFY(sender.putFrames(seq(0, 4).constData(), 4, 10, &taken).isSuccess());
        dev.pushSendAccept(-1);
        // An accept count of -1 makes the device write fail. flushData returns that error, and the
        // 3 words kept after the one-word send stay kept for the next flush.
        QCOMPARE(sender.flushData(10), FakeDevice::sendError());
        QCOMPARE(sender.unsentWordsCnt(), 3u);
        // The spy counts every error entry since it was made; the send error is the second of
        // them.
        QCOMPARE(log.atLevel(LogLevel::Error).size(), 2);
        QCOMPARE(log.atLevel(LogLevel::Error)[1]->text(), QString("FakeDev: Data send error"));
        QVERIFY(sender.flushData(10).isSuccess());
        QCOMPARE(dev.sentWords(), seq(0, 4));
    }

    // Each block is 2 DAC values and 1 digital word, so 3 words. Accepting 2 words keeps 1 word of
    // block A. With 0 accepted that word stays and block B is refused with SendBusy. The next call
    // sends the kept word and all of B, and after the flush the sender's frame size is 0 again.
    void outputBlocksGoOutWhole()
    {
        FakeDevice dev(&m_type);
        const double dacA[] = {1.0, -1.0};
        const unsigned digA[] = {5};
        const double dacB[] = {0.5, 0.25};
        const unsigned digB[] = {9};

        dev.pushSendAccept(2); // block A only partly taken: the rest stays with the device
        QVERIFY(dev.privOutSyncSendData(dacA, 2, digA, 1, 0, 10).isSuccess());
        QCOMPARE(dev.sender().unsentWordsCnt(), 1u);

        dev.pushSendAccept(0); // still no room: block B is refused
        QCOMPARE(dev.privOutSyncSendData(dacB, 2, digB, 1, 0, 10), StdErrors::SendBusy());
        QVERIFY(dev.privOutSyncSendData(dacB, 2, digB, 1, 0, 10).isSuccess());
        QVERIFY(dev.privOutSyncFlushData(10).isSuccess());
        QCOMPARE(dev.sender().frameSize(), 0u);

        const QVector<unsigned> expected{FakeDevice::voltsToWord(1.0), FakeDevice::voltsToWord(-1.0), 5,
                                         FakeDevice::voltsToWord(0.5), FakeDevice::voltsToWord(0.25), 9};
        QCOMPARE(dev.sentWords(), expected);
    }
};

QTEST_GUILESS_MAIN(TestDeviceFrameTransfer)
#include "tst_DeviceFrameTransfer.moc"

#include <QtTest>

#include "in/ChunkBuffers.h"

using KvMeasStudio::ChunkBuffers;

class TestChunkBuffers : public QObject {
    Q_OBJECT
private slots:
    // A vector lent out is written again only once no block shares it: the
    // samples a block still holds never change under it.
    void reusesOnlyWhatNoOneShares()
    {
        ChunkBuffers buffers;
        QVector<double> first = buffers.take(1000);
        first.fill(1.0);
        const double *storage = first.constData();
        buffers.lend(first);
        QVector<double> block = first; // a block still holds the samples
        first = QVector<double>();

        QVector<double> second = buffers.take(1000);
        QVERIFY(second.constData() != storage);
        second.fill(2.0);
        QCOMPARE(block, QVector<double>(1000, 1.0));
        const double *secondStorage = second.constData();
        buffers.lend(second);
        second = QVector<double>();

        // Only the second is free: it comes back, never the block's.
        QVector<double> third = buffers.take(1000);
        QCOMPARE(third.constData(), secondStorage);
        buffers.lend(third);
        third = QVector<double>();

        block = QVector<double>(); // the block is gone: both are free
        const QVector<double> fourth = buffers.take(800);
        const QVector<double> fifth = buffers.take(800);
        QCOMPARE((QSet<const double *>{fourth.constData(), fifth.constData()}),
                 (QSet<const double *>{storage, secondStorage}));
        QCOMPARE(fourth.size(), 800);
        QVERIFY(fourth.isDetached());
    }

    // A free vector too small for the chunk is let go, not handed out short.
    void growsPastSmallBuffers()
    {
        ChunkBuffers buffers;
        buffers.lend(buffers.take(10));
        const QVector<double> big = buffers.take(5000);
        QCOMPARE(big.size(), 5000);
    }
};

QTEST_MAIN(TestChunkBuffers)
#include "tst_ChunkBuffers.moc"

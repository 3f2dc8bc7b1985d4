/*
 * Checks that DataBlock returns the values, start x, step and channel it was built with. Its named
 * parameters act like a map: an absent name gives an invalid variant, setting a name again
 * replaces the value, and removing a name twice is harmless.
 */
#include <QtTest>

#include "DataBlock.h"

using KvMeasStudio::DataBlock;

class TestDataBlock : public QObject {
    Q_OBJECT
private slots:
    void keepsWhatItWasBuiltWith_data()
    {
        QTest::addColumn<QVector<double> >("vals");
        QTest::addColumn<double>("startx");
        QTest::addColumn<double>("dt");
        QTest::newRow("samples") << QVector<double>{1.5, -2.0, 3.25} << 0.5 << 1e-3;
        QTest::newRow("empty") << QVector<double>() << 2.0 << 0.25;
    }

    void keepsWhatItWasBuiltWith()
    {
        QFETCH(QVector<double>, vals);
        QFETCH(double, startx);
        QFETCH(double, dt);
        // A null channel pointer is accepted, and channel() hands it back null.
        DataBlock block(QSharedPointer<KvMeasStudio::ChannelInfo>(), vals, startx, dt);
        QCOMPARE(block.values(), vals);
        QCOMPARE(block.startx(), startx);
        QCOMPARE(block.dt(), dt);
        QVERIFY(block.channel().isNull());
    }

    void namedResults()
    {
        DataBlock block(QSharedPointer<KvMeasStudio::ChannelInfo>(), {1.0}, 0.0, 1.0);
        QVERIFY(!block.parameter("df").isValid());
        // The invalid variant for a missing name converts to 0.0.
        QCOMPARE(block.parameter("df").toDouble(), 0.0);
        block.setParameter("df", 1.0);
        block.setParameter("df", 2.5);
        QVERIFY(block.hasParameter("df"));
        QCOMPARE(block.parameter("df").toDouble(), 2.5);
        block.removeParameter("df");
        QVERIFY(!block.hasParameter("df"));
        // Removing a name that is already gone must not fail.
        block.removeParameter("df");
    }
};

QTEST_GUILESS_MAIN(TestDataBlock)
#include "tst_DataBlock.moc"

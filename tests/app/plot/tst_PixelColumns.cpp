#include <QtTest>
#include <cmath>
#include <random>

#include "plot/PixelColumns.h"

using KvMeasStudio::PixelColumns;

namespace {
const auto anyValue = [](double) { return true; };

// Per column of the grid: lowest and highest value of the points in it
// (a point on a boundary counted as the reduction rounds it).
QMap<qint64, QPair<double, double> > extremes(const QVector<double> &y, const QVector<int> &idx, double x0,
                                              double dx, const PixelColumns::Grid &grid)
{
    QMap<qint64, QPair<double, double> > ret;
    for (int i : idx) {
        const qint64 c = qint64(std::floor((x0 + i * dx - grid.lower) * (1.0 / grid.width)));
        auto it = ret.find(c);
        if (it == ret.end())
            ret.insert(c, qMakePair(y[i], y[i]));
        else
            *it = qMakePair(qMin(it->first, y[i]), qMax(it->second, y[i]));
    }
    return ret;
}

QVector<int> all(int n)
{
    QVector<int> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    return v;
}
} // namespace

class TestPixelColumns : public QObject {
    Q_OBJECT
private slots:
    void grids_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << 0.0 << 100.0 << 1000 << true;
        QTest::newRow("no pixels") << 0.0 << 100.0 << 0 << false;
        QTest::newRow("empty range") << 5.0 << 5.0 << 800 << false;
        QTest::newRow("reversed range") << 10.0 << 0.0 << 800 << false;
        QTest::newRow("infinite range") << 0.0 << qInf() << 800 << false;
    }
    void grids()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, pixels);
        QFETCH(bool, valid);
        QCOMPARE(PixelColumns::gridOf(lower, upper, pixels, false).valid(), valid);
    }

    // Noise with spikes over many columns: the kept points are in order,
    // begin and end with the first and the last point, hold every column's
    // extremes and at most two points per column besides.
    void keepsEveryColumnsExtremes_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("pixels");
        QTest::newRow("block fills the axis") << 100000 << 0.0 << 100.0 << 1700;
        QTest::newRow("axis shows part of the block") << 50000 << 20.0 << 30.0 << 900;
        QTest::newRow("block on a few columns") << 20000 << -400.0 << 400.0 << 1500;
        QTest::newRow("odd grid offset") << 33331 << -0.37 << 99.1 << 1333;
    }
    void keepsEveryColumnsExtremes()
    {
        QFETCH(int, n);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, pixels);
        std::mt19937 gen(n);
        std::normal_distribution<double> noise(0, 1);
        QVector<double> y(n);
        for (int i = 0; i < n; ++i)
            y[i] = noise(gen) + (i % 997 == 0 ? 50.0 : 0.0) - (i % 1499 == 0 ? 70.0 : 0.0);
        const double x0 = 0.0, dx = 100.0 / n;
        const PixelColumns::Grid grid = PixelColumns::gridOf(lower, upper, pixels, false);
        const QVector<int> kept = PixelColumns::keep(y.constData(), n, x0, dx, grid, anyValue);
        // The form for graphs whose every point is valid keeps the same.
        QCOMPARE(PixelColumns::keep(y.constData(), n, x0, dx, grid), kept);

        QVERIFY(kept.size() < n);
        QCOMPARE(kept.first(), 0);
        QCOMPARE(kept.last(), n - 1);
        for (int k = 1; k < kept.size(); ++k)
            QVERIFY(kept[k] > kept[k - 1]);
        const auto want = extremes(y, all(n), x0, dx, grid);
        QCOMPARE(extremes(y, kept, x0, dx, grid), want);
        QVERIFY(kept.size() <= 2 * want.size() + 2);
    }

    // Quantised samples (ties everywhere, as ADC codes give), signed zeros,
    // NaNs and values the graph leaves out: in every column the points kept
    // are the first lowest and the first highest valid value, the points a
    // plain scan keeping the first strictly lower and higher value finds.
    void keepsTheFirstOfTiedExtremes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("positiveOnly");
        QTest::newRow("ADC codes") << "codes" << false;
        QTest::newRow("signed zeros") << "zeros" << false;
        QTest::newRow("NaNs among the samples") << "nan" << false;
        QTest::newRow("spectrum with empty and infinite bins") << "spectrum" << true;
    }
    void keepsTheFirstOfTiedExtremes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, positiveOnly);
        const int n = 20000;
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> code(-6, 6);
        QVector<double> y(n);
        for (int i = 0; i < n; ++i) {
            y[i] = code(gen) * 0.25;
            if (kind == "zeros" && y[i] == 0)
                y[i] = i % 2 ? -0.0 : 0.0;
            if (kind == "nan" && i % 37 < 2)
                y[i] = qQNaN();
            if (kind == "spectrum")
                y[i] = i % 53 == 0 ? qInf() : std::fabs(y[i]);
        }
        auto valid = [positiveOnly](double v) { return !positiveOnly || (v > 0 && std::isfinite(v)); };
        const double x0 = 0.0, dx = 1.0;
        const PixelColumns::Grid grid = PixelColumns::gridOf(0, n, 700, false);
        // The forms that reduce several values at a time, and the one that
        // takes any predicate.
        const QVector<int> kept = positiveOnly ? PixelColumns::keepPositive(y.constData(), n, x0, dx, grid)
                                               : PixelColumns::keep(y.constData(), n, x0, dx, grid);
        QCOMPARE(PixelColumns::keep(y.constData(), n, x0, dx, grid, valid), kept);

        auto columnOf = [&](int i) { return qint64(std::floor((x0 + i * dx - grid.lower) * (1.0 / grid.width))); };
        QMap<qint64, QPair<int, int> > want; // first lowest, first highest
        for (int i = 0; i < n; ++i) {
            if (!valid(y[i]))
                continue;
            auto it = want.find(columnOf(i));
            if (it == want.end()) {
                want.insert(columnOf(i), qMakePair(i, i));
                continue;
            }
            if (y[i] < y[it->first])
                it->first = i;
            if (y[i] > y[it->second])
                it->second = i;
        }
        QMap<qint64, QSet<int> > got;
        for (int k = 1; k + 1 < kept.size(); ++k)
            got[columnOf(kept[k])].insert(kept[k]);
        for (auto it = want.begin(); it != want.end(); ++it) {
            QSet<int> expected{it->first, it->second};
            expected.remove(kept.first());
            expected.remove(kept.last());
            QCOMPARE(got.value(it.key()), expected);
        }
    }

    // Points fewer than two per column, no grid, or a spacing that is not
    // positive: every valid point stays.
    void keepsEverythingWhenNothingIsGained()
    {
        const QVector<double> y{3, 1, 4, 1, 5, 9, 2, 6};
        const PixelColumns::Grid grid = PixelColumns::gridOf(0, 8, 800, false);
        QCOMPARE(PixelColumns::keep(y.constData(), y.size(), 0, 1, grid, anyValue), all(y.size()));
        QCOMPARE(PixelColumns::keep(y.constData(), y.size(), 0, 1, PixelColumns::Grid(), anyValue), all(y.size()));
        const PixelColumns::Grid coarse = PixelColumns::gridOf(0, 8, 2, false);
        QCOMPARE(PixelColumns::keep(y.constData(), y.size(), 0, 0, coarse, anyValue), all(y.size()));
    }

    void invalidValuesAreLeftOut()
    {
        const QVector<double> y{0, 2, 0, 0, 7, 0, 1, 0};
        const auto positive = [](double v) { return v > 0; };
        QCOMPARE(PixelColumns::keep(y.constData(), y.size(), 0, 1, PixelColumns::Grid(), positive),
                 (QVector<int>{1, 4, 6}));
        // One column for all: the first, the lowest and highest, the last.
        const PixelColumns::Grid one = PixelColumns::gridOf(0, 100, 1, false);
        QCOMPARE(PixelColumns::keep(y.constData(), y.size(), 0, 1, one, positive), (QVector<int>{1, 4, 6}));
    }

    // An axis that follows the data will span the block, however wide it
    // showed before: the columns are taken from the block's own span.
    void axisFollowingTheDataIsNotTakenAtItsLastRange()
    {
        const int n = 1000;
        QVector<double> y(n);
        for (int i = 0; i < n; ++i)
            y[i] = std::sin(i * 0.7);
        // Last drawn over 0 to 100000 on 900 pixels; the block spans 500.
        const PixelColumns::Grid fixedGrid = PixelColumns::gridOf(0, 100000, 900, false);
        const PixelColumns::Grid followingGrid = PixelColumns::gridOf(0, 100000, 900, true);
        QVERIFY(PixelColumns::keep(y.constData(), n, 0, 0.5, fixedGrid, anyValue).size() < 20);
        QCOMPARE(PixelColumns::keep(y.constData(), n, 0, 0.5, followingGrid, anyValue).size(), n);
    }
};

QTEST_MAIN(TestPixelColumns)
#include "tst_PixelColumns.moc"

/*
 * Table-driven test of WindowPlacement::fit, which turns a stored size and position, held as
 * QVariants that may be missing or of the wrong type, and an available screen area into a window
 * rectangle. Missing, invalid or unusable values fall back to 800×600. An oversized window is cut
 * to the area, and one placed outside is moved back inside.
 */
#include <QtTest>

#include "WindowPlacement.h"

using KvMeasStudio::WindowPlacement;

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QVariant>("pos");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");

        const QRect full(0, 0, 1920, 1080);
        // The available area below a 32-pixel panel at the top of a 1920×1080 screen.
        const QRect underPanel(0, 32, 1920, 1048);
        const QRect second(1920, 0, 1280, 1024);
        QTest::newRow("nothing stored") << QVariant() << QVariant() << full << QRect(0, 0, 800, 600);
        QTest::newRow("fits") << QVariant(QSize(700, 500)) << QVariant(QPoint(100, 80)) << full
                              << QRect(100, 80, 700, 500);
        // A size larger than the area is cut to the whole area, origin included.
        QTest::newRow("huge size") << QVariant(QSize(40000, 40000)) << QVariant(QPoint(0, 0)) << underPanel
                                   << underPanel;
        // A negative width gives 800×600, but the stored position is still used.
        QTest::newRow("empty or negative size") << QVariant(QSize(-5, 600)) << QVariant(QPoint(10, 40)) << full
                                                << QRect(10, 40, 800, 600);
        QTest::newRow("not a size") << QVariant(QString("abc")) << QVariant(QString("x")) << full
                                    << QRect(0, 0, 800, 600);
        QTest::newRow("beyond the right and bottom edges")
            << QVariant(QSize(700, 500)) << QVariant(QPoint(5000, 5000)) << full << QRect(1220, 580, 700, 500);
        QTest::newRow("beyond the left and top edges")
            << QVariant(QSize(700, 500)) << QVariant(QPoint(-2147483647 - 1, -300)) << underPanel
            << QRect(0, 32, 700, 500);
        // A position inside a second screen's area is kept as stored.
        QTest::newRow("on a second screen") << QVariant(QSize(700, 500)) << QVariant(QPoint(2000, 100)) << second
                                            << QRect(2000, 100, 700, 500);
    }

    void fit()
    {
        QFETCH(QVariant, size);
        QFETCH(QVariant, pos);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fit(size, pos, available), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_WindowPlacement.moc"

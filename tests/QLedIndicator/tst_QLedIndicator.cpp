#include <QtTest>
#include <QImage>

#include "QLedIndicator.h"

// Pixels are compared on an opaque white ground, so anything the indicator
// paints shows up as a change.
static QImage render(QLedIndicator &led)
{
    QImage img(led.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    led.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

static bool isGround(const QImage &img, int x, int y)
{
    return img.pixel(x, y) == qRgb(255, 255, 255);
}

class TestQLedIndicator : public QObject {
    Q_OBJECT
private slots:
    void initialState()
    {
        QLedIndicator led(nullptr, 24);
        QCOMPARE(led.minimumSize(), QSize(24, 24));
        QVERIFY(led.isCheckable());
        QVERIFY(!led.isChecked());
        QCOMPARE(led.property("onColor1").value<QColor>(), QColor(0, 255, 0));
        QCOMPARE(led.property("onColor2").value<QColor>(), QColor(0, 192, 0));
        QCOMPARE(led.property("offColor1").value<QColor>(), QColor(0, 28, 0));
        QCOMPARE(led.property("offColor2").value<QColor>(), QColor(0, 128, 0));
        QVERIFY(led.setProperty("onColor1", QColor(10, 20, 30)));
        QCOMPARE(led.getOnColor1(), QColor(10, 20, 30));
    }

    // The lamp fills the smaller side's square around the centre: three
    // rings of radii 0.5, 0.45 and 0.4 of that side, lamp colour inside.
    void drawsCentredInTheSmallerSquare_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("22 x 22") << QSize(22, 22);
        QTest::newRow("40 x 20") << QSize(40, 20);
    }

    void drawsCentredInTheSmallerSquare()
    {
        QFETCH(QSize, size);
        QLedIndicator led(nullptr, 1);
        led.resize(size);
        led.setOnColor1(QColor(255, 0, 0));
        led.setOnColor2(QColor(255, 0, 0));
        led.setChecked(true);
        const QImage img = render(led);
        const int cx = size.width() / 2;
        const int cy = size.height() / 2;
        const double side = qMin(size.width(), size.height());

        QCOMPARE(QColor(img.pixel(cx, cy)), QColor(255, 0, 0));
        // Just inside the outer ring something is drawn, clearly outside nothing.
        QVERIFY(!isGround(img, cx + int(side * 0.5) - 1, cy));
        QVERIFY(isGround(img, 0, 0));
        if (size.width() > size.height()) {
            QVERIFY(isGround(img, cx - int(side * 0.5) - 2, cy));
            QVERIFY(isGround(img, cx + int(side * 0.5) + 2, cy));
        }
        // Between the lamp (0.4) and the outer ring (0.5) the rim is grey, not red.
        const QColor rim(img.pixel(cx + int(side * 0.44), cy));
        QVERIFY2(rim != QColor(255, 0, 0), qPrintable(rim.name()));
    }

    void litLampUsesTheColourOfTheNextRepaint()
    {
        QLedIndicator led(nullptr, 22);
        led.resize(22, 22);
        led.setChecked(true);
        QCOMPARE(QColor(render(led).pixel(11, 11)).green() > 150, true);
        led.setOnColor1(QColor(0, 0, 255));
        led.setOnColor2(QColor(0, 0, 255));
        QCOMPARE(QColor(render(led).pixel(11, 11)), QColor(0, 0, 255));
        led.setChecked(false);
        const QColor dark(render(led).pixel(11, 11));
        QVERIFY(dark.blue() == 0 && dark.green() < 128);
    }

    // Any number of requests during a blink add exactly one more blink, and
    // a blink always ends dark.
    void blinkRequestsDuringABlinkAddOneBlink_data()
    {
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("startChecked");
        QTest::addColumn<QList<bool> >("toggles");
        QTest::newRow("one") << 1 << false << QList<bool>{true, false};
        QTest::newRow("three at once") << 3 << false << QList<bool>{true, false, true, false};
        QTest::newRow("lit before") << 1 << true << QList<bool>{false};
    }

    void blinkRequestsDuringABlinkAddOneBlink()
    {
        QFETCH(int, requests);
        QFETCH(bool, startChecked);
        QFETCH(QList<bool>, toggles);
        QLedIndicator led(nullptr, 22);
        led.setBlinkInterval(20);
        led.setChecked(startChecked);
        QSignalSpy spy(&led, SIGNAL(toggled(bool)));
        for (int i = 0; i < requests; ++i)
            led.blink();
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), toggles.size(), 60000);
        // Give a wrongly queued extra blink the time to show itself.
        QTest::qWait(200);
        QCOMPARE(spy.count(), toggles.size());
        for (int i = 0; i < toggles.size(); ++i)
            QCOMPARE(spy.at(i).at(0).toBool(), toggles.at(i));
        QVERIFY(!led.isChecked());

        // Idle again: a new request blinks once more.
        spy.clear();
        led.blink();
        QVERIFY(led.isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!led.isChecked() && spy.count() == 2, 60000);
    }
};

QTEST_MAIN(TestQLedIndicator)
#include "tst_QLedIndicator.moc"

/*
 * Checks DrawTurns, which runs queued steps for owner objects on later passes of the event loop. A
 * step that returns true puts its owner back in line, cancel or deleting the owner drops a queued
 * turn, and queued reports whether an owner is waiting.
 */
#include <QtTest>
#include <QCoreApplication>

#include "plot/DrawTurns.h"

using namespace KvMeasStudio;

class TestDrawTurns : public QObject {
    Q_OBJECT
private slots:
    // Steps of several owners alternate, one step per pass of the event
    // loop; an owner asking again while queued keeps its single place.
    void ownersTakeTurnsOneStepPerPass()
    {
        QObject a, b;
        QStringList done;
        // a has three steps to run and b has two; each step returns true until its counter reaches
        // zero.
        int aLeft = 3, bLeft = 2;
        DrawTurns::request(&a, [&]() {
            done << QStringLiteral("a");
            return --aLeft > 0;
        });
        DrawTurns::request(&b, [&]() {
            done << QStringLiteral("b");
            return --bLeft > 0;
        });
        // a is already queued, so this step never runs: done never holds "a again".
        DrawTurns::request(&a, [&]() {
            done << QStringLiteral("a again");
            return false;
        });
        QVERIFY(DrawTurns::queued(&a));
        QVERIFY(done.isEmpty());
        QStringList perPass;
        // perPass counts the steps run by each processEvents call; the cap of ten passes ends the
        // loop if the queue never empties.
        for (int pass = 0; pass < 10 && (DrawTurns::queued(&a) || DrawTurns::queued(&b)); ++pass) {
            const int before = done.size();
            QCoreApplication::processEvents();
            perPass << QString::number(done.size() - before);
        }
        QCOMPARE(done, QStringList({"a", "b", "a", "b", "a"}));
        QCOMPARE(perPass, QStringList({"1", "1", "1", "1", "1"}));
        QVERIFY(!DrawTurns::queued(&a));
        QVERIFY(!DrawTurns::queued(&b));
    }

    void deletedOrCancelledOwnersLoseTheirTurn()
    {
        QObject *gone = new QObject;
        QObject cancelled, kept;
        QStringList done;
        DrawTurns::request(gone, [&]() {
            done << QStringLiteral("gone");
            return false;
        });
        DrawTurns::request(&cancelled, [&]() {
            done << QStringLiteral("cancelled");
            return false;
        });
        DrawTurns::request(&kept, [&]() {
            done << QStringLiteral("kept");
            return false;
        });
        delete gone;
        DrawTurns::cancel(&cancelled);
        QTRY_VERIFY_WITH_TIMEOUT(!DrawTurns::queued(&kept), 60000);
        // One more pass after kept has run gives any leftover turn for gone or cancelled the
        // chance to show up in done.
        QCoreApplication::processEvents();
        QCOMPARE(done, QStringList({"kept"}));
    }
};

QTEST_GUILESS_MAIN(TestDrawTurns)
#include "tst_DrawTurns.moc"

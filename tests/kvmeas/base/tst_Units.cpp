/*
 * Checks the built-in unit table of KvMeas::Units, one data row per unit: its numeric code, its
 * displayed symbol, its multiplier to its base unit, and that base unit. Codes are grouped by
 * quantity in hundreds: a base unit sits at the round code, such as 400 for Hz, and the scaled
 * units follow it, such as 401 and 402. Further tests check conversions through the multipliers,
 * that a factory returns the same object on each call, and that the symbol follows the installed
 * translator while the code stays the same.
 */
#include <QtTest>

#include "units/Units.h"

using KvMeas::Unit;
using KvMeas::Units;

// This lets unit pointers go into data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(const Unit *)

class TestUnits : public QObject {
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<const Unit *>("unit");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("mult");
        QTest::addColumn<const Unit *>("base");
        // Each call adds one named row, with its values in the column order declared above. The
        // symbol is taken as UTF-8 so that µ, Ω and ° survive.
        auto row = [](const char *n, const Unit *u, int c, const char *s, double m, const Unit *b) {
            QTest::newRow(n) << u << c << QString::fromUtf8(s) << m << b;
        };
        row("V", Units::V(), 100, "V", 1, Units::V());
        row("mV", Units::mV(), 101, "mV", 0.001, Units::V());
        row("uV", Units::uV(), 102, "µV", 1e-6, Units::V());
        row("A", Units::A(), 200, "A", 1, Units::A());
        row("mA", Units::mA(), 201, "mA", 0.001, Units::A());
        row("uA", Units::uA(), 202, "µA", 1e-6, Units::A());
        row("m", Units::m(), 300, "m", 1, Units::m());
        row("mm", Units::mm(), 301, "mm", 0.001, Units::m());
        row("um", Units::um(), 302, "µm", 1e-6, Units::m());
        row("Hz", Units::Hz(), 400, "Hz", 1, Units::Hz());
        row("KHz", Units::KHz(), 401, "KHz", 1000, Units::Hz());
        row("MHz", Units::MHz(), 402, "MHz", 1e6, Units::Hz());
        // An rpm is one revolution per minute, so its multiplier is 1/60 Hz. For example, 60 rpm
        // equals 1 Hz.
        row("rpm", Units::rpm(), 410, "rpm", 1.0 / 60, Units::Hz());
        row("ohm", Units::ohm(), 500, "Ω", 1, Units::ohm());
        row("degreeC", Units::degreeC(), 600, "°C", 1, Units::degreeC());
        row("degree", Units::degree(), 700, "°", 1, Units::degree());
        row("sec", Units::sec(), 800, "s", 1, Units::sec());
        row("msec", Units::msec(), 801, "ms", 0.001, Units::sec());
        row("usec", Units::usec(), 802, "µs", 1e-6, Units::sec());
        row("m_s", Units::m_s(), 900, "m/s", 1, Units::m_s());
        row("mm_s", Units::mm_s(), 901, "mm/s", 0.001, Units::m_s());
        row("m_s2", Units::m_s2(), 1000, "m/s²", 1, Units::m_s2());
        row("g", Units::g(), 1010, "g", 9.80665, Units::m_s2());
        row("bit", Units::bit(), 1100, "bit", 1, Units::bit());
        row("Kbit", Units::Kbit(), 1101, "Kbit", 1000, Units::bit());
        row("Mbit", Units::Mbit(), 1102, "Mbit", 1e6, Units::bit());
        // Byte units are expressed in bits, with decimal prefixes: Kbyte = 1000 × 8 = 8000 bits.
        row("byte", Units::byte(), 1130, "byte", 8, Units::bit());
        row("Kbyte", Units::Kbyte(), 1131, "Kbyte", 8000, Units::bit());
        row("Mbyte", Units::Mbyte(), 1132, "Mbyte", 8e6, Units::bit());
        row("percentage", Units::percentage(), 1200, "%", 1, Units::percentage());
    }

    void table()
    {
        QFETCH(const Unit *, unit);
        QFETCH(int, code);
        QFETCH(QString, symbol);
        QFETCH(double, mult);
        QFETCH(const Unit *, base);
        QCOMPARE(unit->code(), code);
        QCOMPARE(unit->name(), symbol);
        // QCOMPARE on doubles compares fuzzily, so inexact multipliers such as 1/60 still match.
        QCOMPARE(unit->multipler(), mult);
        QCOMPARE(unit->baseUnit(), base);
        // Every base unit is its own base, with multiplier 1. Each unit therefore converts to its
        // base in a single step.
        QCOMPARE(base->baseUnit(), base);
        QCOMPARE(base->multipler(), 1.0);
    }

    void conversions()
    {
        QCOMPARE(2.5 * Units::KHz()->multipler(), 2500.0);
        // 120 × (1/60) is not exactly 2 in binary floating point, so this is checked with
        // qFuzzyCompare.
        QVERIFY(qFuzzyCompare(120 * Units::rpm()->multipler(), 2.0));
        // A factory returns the same object on every call, so units can be compared by pointer.
        QCOMPARE(Units::V(), Units::V());
    }

    void nameFollowsLanguage()
    {
        QTranslator tr;
        QVERIFY(tr.load("kvmeas_ru", QCoreApplication::applicationDirPath() + "/../../bin/translations"));
        QCoreApplication::installTranslator(&tr);
        // Only the displayed name is translated. The code checked after removal stays 400.
        QCOMPARE(Units::Hz()->name(), QString::fromUtf8("Гц"));
        QCoreApplication::removeTranslator(&tr);
        QCOMPARE(Units::Hz()->name(), QString("Hz"));
        QCOMPARE(Units::Hz()->code(), 400);
    }
};

QTEST_GUILESS_MAIN(TestUnits)
#include "tst_Units.moc"

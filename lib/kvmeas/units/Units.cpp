/*
 * Defines each physical unit as a one-instance class, along with the Units accessor that returns
 * it. Each generated class answers a fixed integer code, a symbol translated in the
 * "KvMeas::Units" context, a multiplier and its base unit. The accessor hands out the address of a
 * function-local static built on the first call, so repeated calls give the same pointer to
 * compare. A base unit names itself as its own base, with multiplier 1.
 */
#include "Units.h"

#include <QCoreApplication>

namespace KvMeas {

// Each unit is its own class with exactly one static instance, so the
// accessors can hand out stable pointers.
#define KVMEAS_UNIT(cls, accessor, unitCode, symbol, mult, base)                 \
    class cls : public Unit {                                                     \
    public:                                                                       \
        int code() const override { return unitCode; }                            \
        QString name() const override                                             \
        {                                                                         \
            return QCoreApplication::translate("KvMeas::Units", symbol);          \
        }                                                                         \
        double multipler() const override { return mult; }                        \
        const Unit *baseUnit() const override { return Units::base(); }           \
    };                                                                            \
    const Unit *Units::accessor()                                                 \
    {                                                                             \
        static const cls unit;                                                    \
        return &unit;                                                             \
    }

// Codes are grouped by quantity in hundreds, with the base unit at the round number (V at 100, A
// at 200, bit at 1100). To convert to the base unit, multiply by multipler(): 250 mV × 0.001 =
// 0.25 V, 3000 rpm × 1/60 = 50 Hz, 2 Kbyte × 8000 = 16000 bit. QT_TRANSLATE_NOOP only marks each
// symbol for extraction; name() translates it at call time, so the text follows the current
// language.
KVMEAS_UNIT(unit_V, V, 100, QT_TRANSLATE_NOOP("KvMeas::Units", "V"), 1, V)
KVMEAS_UNIT(unit_mV, mV, 101, QT_TRANSLATE_NOOP("KvMeas::Units", "mV"), 0.001, V)
KVMEAS_UNIT(unit_uV, uV, 102, QT_TRANSLATE_NOOP("KvMeas::Units", "µV"), 0.000001, V)
KVMEAS_UNIT(unit_A, A, 200, QT_TRANSLATE_NOOP("KvMeas::Units", "A"), 1, A)
KVMEAS_UNIT(unit_mA, mA, 201, QT_TRANSLATE_NOOP("KvMeas::Units", "mA"), 0.001, A)
KVMEAS_UNIT(unit_uA, uA, 202, QT_TRANSLATE_NOOP("KvMeas::Units", "µA"), 0.000001, A)
KVMEAS_UNIT(unit_m, m, 300, QT_TRANSLATE_NOOP("KvMeas::Units", "m"), 1, m)
KVMEAS_UNIT(unit_mm, mm, 301, QT_TRANSLATE_NOOP("KvMeas::Units", "mm"), 0.001, m)
KVMEAS_UNIT(unit_um, um, 302, QT_TRANSLATE_NOOP("KvMeas::Units", "µm"), 0.000001, m)
KVMEAS_UNIT(unit_Hz, Hz, 400, QT_TRANSLATE_NOOP("KvMeas::Units", "Hz"), 1, Hz)
KVMEAS_UNIT(unit_KHz, KHz, 401, QT_TRANSLATE_NOOP("KvMeas::Units", "KHz"), 1000, Hz)
KVMEAS_UNIT(unit_MHz, MHz, 402, QT_TRANSLATE_NOOP("KvMeas::Units", "MHz"), 1000000, Hz)
KVMEAS_UNIT(unit_RPM, rpm, 410, QT_TRANSLATE_NOOP("KvMeas::Units", "rpm"), 1.0 / 60, Hz)
KVMEAS_UNIT(unit_Ohm, ohm, 500, QT_TRANSLATE_NOOP("KvMeas::Units", "Ω"), 1, ohm)
KVMEAS_UNIT(unit_degreeC, degreeC, 600, QT_TRANSLATE_NOOP("KvMeas::Units", "°C"), 1, degreeC)
KVMEAS_UNIT(unit_degree, degree, 700, QT_TRANSLATE_NOOP("KvMeas::Units", "°"), 1, degree)
KVMEAS_UNIT(unit_sec, sec, 800, QT_TRANSLATE_NOOP("KvMeas::Units", "s"), 1, sec)
KVMEAS_UNIT(unit_msec, msec, 801, QT_TRANSLATE_NOOP("KvMeas::Units", "ms"), 0.001, sec)
KVMEAS_UNIT(unit_usec, usec, 802, QT_TRANSLATE_NOOP("KvMeas::Units", "µs"), 0.000001, sec)
KVMEAS_UNIT(unit_m_sec, m_s, 900, QT_TRANSLATE_NOOP("KvMeas::Units", "m/s"), 1, m_s)
KVMEAS_UNIT(unit_mm_sec, mm_s, 901, QT_TRANSLATE_NOOP("KvMeas::Units", "mm/s"), 0.001, m_s)
KVMEAS_UNIT(unit_m_sec2, m_s2, 1000, QT_TRANSLATE_NOOP("KvMeas::Units", "m/s²"), 1, m_s2)
KVMEAS_UNIT(unit_g, g, 1010, QT_TRANSLATE_NOOP("KvMeas::Units", "g"), 9.80665, m_s2)
KVMEAS_UNIT(unit_bit, bit, 1100, QT_TRANSLATE_NOOP("KvMeas::Units", "bit"), 1, bit)
KVMEAS_UNIT(unit_Kbit, Kbit, 1101, QT_TRANSLATE_NOOP("KvMeas::Units", "Kbit"), 1000, bit)
KVMEAS_UNIT(unit_Mbit, Mbit, 1102, QT_TRANSLATE_NOOP("KvMeas::Units", "Mbit"), 1000000, bit)
KVMEAS_UNIT(unit_byte, byte, 1130, QT_TRANSLATE_NOOP("KvMeas::Units", "byte"), 8, bit)
KVMEAS_UNIT(unit_Kbyte, Kbyte, 1131, QT_TRANSLATE_NOOP("KvMeas::Units", "Kbyte"), 8000, bit)
KVMEAS_UNIT(unit_Mbyte, Mbyte, 1132, QT_TRANSLATE_NOOP("KvMeas::Units", "Mbyte"), 8000000, bit)
KVMEAS_UNIT(unit_Percentage, percentage, 1200, QT_TRANSLATE_NOOP("KvMeas::Units", "%"), 1, percentage)

#undef KVMEAS_UNIT

} // namespace KvMeas

/*
 * Lets callers name a unit through its accessor and compare units by pointer. Each accessor's
 * object lives for the whole program and is never freed.
 */
#ifndef KVMEAS_UNITS_H
#define KVMEAS_UNITS_H

#include <QObject>
#include "Unit.h"

namespace KvMeas {

// Accessors of the static units; also the translation context of their symbols.
class Units : public QObject {
    Q_OBJECT
public:
    // Base unit of voltage; mV() and uV() name it as their base.
    static const Unit *V();
    static const Unit *mV();
    static const Unit *uV();
    static const Unit *A();
    static const Unit *mA();
    static const Unit *uA();
    static const Unit *m();
    static const Unit *mm();
    static const Unit *um();
    static const Unit *Hz();
    static const Unit *KHz();
    static const Unit *MHz();
    static const Unit *rpm();
    static const Unit *ohm();
    static const Unit *degreeC();
    static const Unit *degree();
    static const Unit *sec();
    static const Unit *msec();
    static const Unit *usec();
    static const Unit *m_s();
    static const Unit *mm_s();
    static const Unit *m_s2();
    static const Unit *g();
    static const Unit *bit();
    static const Unit *Kbit();
    static const Unit *Mbit();
    static const Unit *byte();
    static const Unit *Kbyte();
    static const Unit *Mbyte();
    static const Unit *percentage();

private:
    // No instances can be made; only the static accessors are used.
    Units() = delete;
};

} // namespace KvMeas

#endif

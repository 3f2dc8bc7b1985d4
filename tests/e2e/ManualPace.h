#ifndef E2ERIG_MANUALPACE_H
#define E2ERIG_MANUALPACE_H

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace E2eRig {

// While it lives, the modules with these serial numbers run on the
// stand-in's manual clock, which a timer of the GUI thread moves on with
// the wall clock, catching up at most maxStepMs at a step, and holds while
// any of them that runs has its ADC buffer a quarter full or more. Data
// thus come as in real time as long as they are read, and a starved machine
// slows them down instead of overflowing a module: for runs whose subject
// is not real time. Make it while the modules do not run.
class ManualPace : public QObject {
public:
    explicit ManualPace(const QStringList &serials, QObject *parent = nullptr);
    // The modules go back to real pacing.
    ~ManualPace() override;

    bool ok() const { return m_ok; }

    static const int maxStepMs = 100;

private:
    void tick();

    QStringList m_serials;
    QTimer m_timer;
    QElapsedTimer m_wall;
    double m_behindMs = 0;
    bool m_ok = true;
};

} // namespace E2eRig

#endif

// How long the host point generator takes for one-second stream blocks at
// the highest output frequency: it has to stay well ahead of the device.
#include <QElapsedTimer>
#include <QVector>
#include <cmath>
#include <cstdio>

#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "ifaces/out/OutRamSignalGenerator.h"

using namespace KvMeas;

int main()
{
    // With 1 MHz output and 1000000 points, each block is one second of output.
    const double F = 1e6;
    const size_t points = 1000000;
    const int blocks = 10;

    QSharedPointer<DacSignal> sin(new DacSignalSin(1, 0, 1234.5, 0, false));
    QSharedPointer<DacSignal> ramp(new DacSignalRamp(-1, 1, 1000));
    QSharedPointer<DigSignal> dig(new DigSignalPulse(5000, 0.3));
    sin->setRealParams(1234.5, F);
    ramp->setRealParams(1000, F);
    dig->setRealParams(5000, F);
    OutRamSignalGenerator gen({sin, ramp}, {0, 1}, {dig}, {4});
    // Sets up the generator's state before the first genNextData.
    gen.genSignalsInit();

    QVector<double> dac;
    QVector<unsigned> words;
    double checksum = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < blocks; ++i) {
        if (!gen.genNextData(points, dac, words).isSuccess()) {
            std::printf("generation failed\n");
            return 1;
        }
        // Adding the last DAC value and word of each block keeps the generated data in use.
        checksum += dac.at(dac.size() - 1) + words.at(words.size() - 1);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("2 DAC signals + 1 digital line, %zu points per block, %d blocks\n", points, blocks);
    // Milliseconds per 1000 ms block as a percentage is ms / 10. For example, 25 ms per block
    // prints 2.5%.
    std::printf("%.1f ms per one-second block (%.1f%% of real time), checksum %g\n", ms / blocks,
                ms / blocks / 10, checksum);
    return 0;
}

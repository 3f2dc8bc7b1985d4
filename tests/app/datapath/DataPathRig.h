#ifndef DATAPATHRIG_H
#define DATAPATHRIG_H

#include <QList>
#include <QSharedPointer>
#include <QVector>

#include "../../kvmeas/fixture/FakeDevice.h"

namespace KvMeasStudio {
class DeviceTree;
}

namespace DataPathRig {

using KvMeasTest::FakeDevice;

// A fake module with the given ADC channels enabled, sampling each at
// chFreq (a sequential ADC at chFreq times the channel count).
QSharedPointer<FakeDevice> makeDevice(const QString &serial, const QVector<int> &channels, double chFreq,
                                      bool externalStart = false);

// Lists the devices in the tree, ticked, as a refresh would.
void selectDevices(KvMeasStudio::DeviceTree *tree,
                   const QList<QSharedPointer<FakeDevice> > &devs);

// Interleaved ADC words for n frames; value(channel position, sample index)
// in volts, quantised to the fake device's counts.
template <typename F>
QVector<unsigned> frames(int chCnt, int n, F value)
{
    QVector<unsigned> words;
    words.reserve(chCnt * n);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < chCnt; ++c)
            words.append(FakeDevice::voltsToWord(value(c, i)));
    }
    return words;
}

} // namespace DataPathRig

#endif

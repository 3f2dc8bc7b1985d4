#ifndef DATAPATHRIG_H
#define DATAPATHRIG_H

#include <QList>
#include <QSharedPointer>
#include <QVector>

#include "FakeDevice.h"

namespace KvMeasStudio {
class DeviceTree;
}

namespace DataPathRig {

using KvMeasTest::FakeDevice;

const KvMeasTest::FakeDeviceTypeInfo *fakeType();

// Enables the given ADC channels of a fake module, each sampled at chFreq
// (a sequential ADC at chFreq times the channel count).
void configureAdc(FakeDevice *dev, const QVector<int> &channels, double chFreq, bool externalStart = false);

template <typename Dev = FakeDevice>
QSharedPointer<Dev> makeDevice(const QString &serial, const QVector<int> &channels, double chFreq,
                               bool externalStart = false)
{
    QSharedPointer<Dev> dev(new Dev(fakeType(), serial));
    configureAdc(dev.data(), channels, chFreq, externalStart);
    return dev;
}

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

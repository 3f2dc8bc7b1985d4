// Cost of the graph plug-ins: building the point maps in the processing
// thread, handing them over in the GUI thread, and one coalesced redraw of
// every channel's graph (autoscale included), for several channel counts
// and block lengths.
#include <QApplication>
#include <QElapsedTimer>
#include <QSharedPointer>
#include <QVector>
#include <cmath>
#include <cstdio>

#include "DataBlock.h"
#include "Environment.h"
#include "FakeDevice.h"
#include "in/InDataChannelsConfig.h"
#include "plot/BlockTimeGraphPlugin.h"
#include "plot/KvMeasStudioPlot.h"
#include "plot/SpectrumGraphPlugin.h"
#include "proc/SpectrumPlugin.h"

using namespace KvMeasStudio;

namespace {

// Enables the first `channels` of the device's 32 ADC channels and sets the ADC frequency to 1000
// per enabled channel (4 channels give 4000). updateConfig runs last, after all the settings.
QSharedPointer<KvMeasTest::FakeDevice> makeDevice(const KvMeasTest::FakeDeviceTypeInfo *type, int channels)
{
    QSharedPointer<KvMeasTest::FakeDevice> dev(new KvMeasTest::FakeDevice(type, QStringLiteral("B1")));
    auto *cfg = static_cast<KvMeasTest::FakeDeviceConfig *>(dev->mutableConfig());
    for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch)
        cfg->adcSetChEnabled(ch, ch < channels);
    cfg->adcSetFreq(1000.0 * channels);
    cfg->adcSetUseMaxChFreq(true);
    cfg->updateConfig();
    return dev;
}

// Builds one block per channel in the channels config. Each block holds a sine whose frequency
// rises with the channel number and a made-up falling spectrum of n/2+1 bins, so the spectrum
// graph gets its input without SpectrumPlugin. df is 1/(n·dt): n = 1000 with dt = 1e-3 gives 1 Hz.
QList<QSharedPointer<DataBlock> > makeBlocks(int n, double dt)
{
    QList<QSharedPointer<DataBlock> > blocks;
    const QVector<QSharedPointer<ChannelInfo> > chs = Environment::instance()->channelsConfig()->channels();
    for (const QSharedPointer<ChannelInfo> &ch : chs) {
        QVector<double> v(n);
        auto spec = QSharedPointer<QVector<double> >::create(n / 2 + 1);
        for (int i = 0; i < n; ++i)
            v[i] = std::sin(0.01 * i * (ch->num() + 1));
        for (int i = 0; i < spec->size(); ++i)
            (*spec)[i] = 1e-3 / (1 + i);
        auto b = QSharedPointer<DataBlock>::create(ch, v, 0, dt);
        b->setParameter(SpectrumPlugin::param_spectrum(), QVariant::fromValue(spec));
        b->setParameter(SpectrumPlugin::param_df(), 1.0 / (n * dt));
        blocks.append(b);
    }
    return blocks;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a platform is already chosen, so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KvMeasTest::FakeDeviceTypeInfo type;
    BlockTimeGraphPlugin timeGraph(nullptr);
    SpectrumGraphPlugin spectrumGraph(nullptr);
    // Fixed plot sizes keep redraw times comparable across runs.
    timeGraph.plot()->resize(1000, 350);
    spectrumGraph.plot()->resize(1000, 350);

    std::printf("%8s %8s %16s %16s %14s %14s\n", "channels", "samples", "process us/blk", "show us/blk",
                "time redraw ms", "spec redraw ms");
    for (int channels : {4, 32}) {
        auto dev = makeDevice(&type, channels);
        InDataChannelsConfig *chCfg = Environment::instance()->channelsConfig();
        for (int n : {25, 1000, 10000}) {
            // Plug-ins are cleared and the channel list is rebuilt before procStartPrepare, so
            // each run starts with only this length's channels.
            timeGraph.procClear();
            spectrumGraph.procClear();
            chCfg->clear();
            for (int i = 0; i < channels; ++i)
                chCfg->add(dev, i, QStringLiteral("Channel %1").arg(i + 1));
            timeGraph.procStartPrepare();
            spectrumGraph.procStartPrepare();

            // Long blocks get fewer rounds to bound the run time.
            const int rounds = n <= 1000 ? 50 : 10;
            qint64 processNs = 0;
            qint64 showNs = 0;
            qint64 timeRedrawNs = 0;
            qint64 specRedrawNs = 0;
            QElapsedTimer t;
            for (int r = 0; r < rounds; ++r) {
                // Blocks are built before the timer starts, so their creation is not counted.
                const QList<QSharedPointer<DataBlock> > blocks = makeBlocks(n, 1e-3);
                t.start();
                for (const QSharedPointer<DataBlock> &b : blocks) {
                    timeGraph.blockProcess(b);
                    spectrumGraph.blockProcess(b);
                }
                processNs += t.nsecsElapsed();
                t.start();
                for (const QSharedPointer<DataBlock> &b : blocks) {
                    timeGraph.blockShowResult(b);
                    spectrumGraph.blockShowResult(b);
                }
                showNs += t.nsecsElapsed();
                // What the coalescing timer does once per 25 ms window.
                t.start();
                timeGraph.plot()->updateAxisAutoScale();
                timeGraph.plot()->replot();
                timeRedrawNs += t.nsecsElapsed();
                t.start();
                spectrumGraph.plot()->updateAxisAutoScale();
                spectrumGraph.plot()->replot();
                specRedrawNs += t.nsecsElapsed();
            }
            // Process and show times are averaged per channel block (rounds × channels), while
            // redraws are averaged per round, one redraw of every graph each.
            const double blocks = double(rounds) * channels;
            std::printf("%8d %8d %16.2f %16.2f %14.2f %14.2f\n", channels, n, processNs / blocks / 1e3,
                        showNs / blocks / 1e3, timeRedrawNs / double(rounds) / 1e6, specRedrawNs / double(rounds) / 1e6);
        }
    }
    // Leaves the plug-ins and the shared channels config empty before exit.
    timeGraph.procClear();
    spectrumGraph.procClear();
    Environment::instance()->channelsConfig()->clear();
    return 0;
}

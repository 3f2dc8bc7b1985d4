/*
 * Drives the time graph and spectrum graph plug-ins inside a real, shown MainWindow, using fake
 * ADC modules. Each test builds devices, registers their enabled channels and prepares both graphs
 * through prepare. It then pushes data blocks through the block plug-ins, or through a full
 * Start/Stop run, and checks curves, axis ranges, labels, redraw counts, visibility and stored
 * settings. init gives every test a fresh sandbox, answerer and window. cleanup clears every
 * plug-in and the channel list before the window goes, so nothing carries over. deliver copies the
 * run's threading: blockProcess for all blocks on a worker thread, then blockShowResult in the GUI
 * thread.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QTableWidget>
#include <QThread>
#include <cmath>

#include "AppIdentity.h"
#include "ChannelSignalParamPanel.h"
#include "DataBlock.h"
#include "DataBlockProcessPlugin.h"
#include "DataPathRig.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "in/ChannelInfo.h"
#include "in/InDataChannelsConfig.h"
#include "plot/BlockTimeGraphPlugin.h"
#include "plot/KvMeasStudioPlot.h"
#include "plot/SpectrumGraphPlugin.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/SpectrumPlugin.h"

using namespace KvMeasStudio;
using KvMeasTest::FakeDevice;
using KvMeasTest::FakeDeviceConfig;
using KvMeasTest::FakeDeviceTypeInfo;

namespace {

const double pi = 3.14159265358979323846;

// A module whose enabled channels are sampled in sequence at adcFreq; every
// channel on the given range (0: +-10 V, 1: +-2.5 V).
QSharedPointer<FakeDevice> makeDevice(const FakeDeviceTypeInfo *type, const QString &serial,
                                      const QList<int> &channels, double adcFreq, int range = 0)
{
    QSharedPointer<FakeDevice> dev(new FakeDevice(type, serial));
    auto *cfg = static_cast<FakeDeviceConfig *>(dev->mutableConfig());
    // Every channel of the module is set, so channels not listed are switched off and all channels
    // share one range number.
    for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch) {
        cfg->adcSetChEnabled(ch, channels.contains(ch));
        cfg->adcSetChRangeNum(ch, range);
    }
    cfg->adcSetFreq(adcFreq);
    // The per-channel rate is the ADC rate split among the enabled channels: {0, 1, 5} at 3000 Hz
    // gives 1000 Hz each.
    cfg->adcSetChFreq(adcFreq / channels.size());
    cfg->updateConfig();
    return dev;
}

// Gives n samples spaced dt apart of dc + amp·sin(2π·freq·t), starting at phase zero; sine(25,
// 0.001, 40, 3.0, 1.0) swings between -2 and 4.
QVector<double> sine(int n, double dt, double freq, double amp, double dc = 0)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = dc + amp * std::sin(2 * pi * freq * i * dt);
    return v;
}

} // namespace

class TestGraphPlugins : public QObject {
    Q_OBJECT
private:
    // One device type shared by every fake device the tests make.
    FakeDeviceTypeInfo m_type;
    // The sandbox, the answerer and the window are created in init and deleted in cleanup, so each
    // test owns its own.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    MainWindow *m_win = nullptr;

    Environment *env() const { return Environment::instance(); }
    BlockTimeGraphPlugin *timeGraph() const
    {
        // The plug-in is looked up by type name; qobject_cast gives null if the registered plug-in
        // is of another class, which plotsStandInTheMainWindow checks.
        return qobject_cast<BlockTimeGraphPlugin *>(env()->plugin(BlockTimeGraphPlugin::typePluginName()));
    }
    SpectrumGraphPlugin *spectrumGraph() const
    {
        return qobject_cast<SpectrumGraphPlugin *>(env()->plugin(SpectrumGraphPlugin::typePluginName()));
    }
    // Kept as a plain ProcessPlugin because only its enable switch is used.
    ProcessPlugin *spectrum() const { return env()->plugin(SpectrumPlugin::typePluginName()); }

    void startApp()
    {
        m_win = new MainWindow;
        m_win->resize(1000, 900);
        m_win->show();
        // The window is shown and exposed before any check, so plot visibility, positions, widths
        // and screen grabs are real.
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
    }

    // What a run's prepare does for the plots: channels, then graphs.
    QVector<QSharedPointer<ChannelInfo> > prepare(const QList<QSharedPointer<FakeDevice> > &devs)
    {
        InDataChannelsConfig *chs = env()->channelsConfig();
        // Clearing first leaves only the given devices' channels, in order: A {0, 1, 5} then B {2}
        // gives four channels, the fourth from B.
        chs->clear();
        for (const QSharedPointer<FakeDevice> &dev : devs) {
            const int cnt = dev->currentConfig()->adcConfig()->adcEnabledChCnt();
            for (int idx = 0; idx < cnt; ++idx) {
                const int ch = dev->currentConfig()->adcConfig()->adcChNum(idx);
                // idx is the channel's place among the device's enabled channels and ch its
                // hardware number; the name is one-based, so hardware channel 5 becomes "Channel
                // 6".
                chs->add(dev, idx, QStringLiteral("Channel %1").arg(ch + 1));
            }
        }
        // The graphs are prepared only after every channel is added; oneGraphPerChannel expects
        // one graph per listed channel.
        timeGraph()->procStartPrepare();
        spectrumGraph()->procStartPrepare();
        return chs->channels();
    }

    // The block path: every enabled block plug-in processes the blocks in a
    // thread of its own, then shows them in the GUI thread.
    void deliver(const QList<QSharedPointer<DataBlock> > &blocks)
    {
        // Only plug-ins that handle blocks take part, in the environment's order: receiver,
        // estimator, time graph, spectrum, spectrum graph.
        QList<DataBlockProcessPlugin *> plugins;
        for (ProcessPlugin *p : env()->processPlugings()) {
            auto *bp = qobject_cast<DataBlockProcessPlugin *>(p);
            if (bp)
                plugins.append(bp);
        }
        // blocks and plugins are captured by reference; they stay in scope because this function
        // waits for the worker before it returns.
        QThread *worker = QThread::create([&]() {
            for (const QSharedPointer<DataBlock> &b : blocks)
                for (DataBlockProcessPlugin *p : plugins)
                    if (p->procEnabled())
                        p->blockProcess(b);
        });
        worker->start();
        // wait blocks the GUI thread, so all processing ends before any result is shown; a worker
        // still running after a minute fails the test.
        QVERIFY(worker->wait(60000));
        delete worker;
        // Results are shown in the GUI thread, in the same block and plug-in order as processing;
        // this is where the graphs take the maps off each block.
        for (const QSharedPointer<DataBlock> &b : blocks)
            for (DataBlockProcessPlugin *p : plugins)
                if (p->procEnabled())
                    p->blockShowResult(b);
    }

private slots:
    void initTestCase() { AppIdentity::apply(); }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        startApp();
    }

    void cleanup()
    {
        // Plug-in and channel state is cleared while the window still exists, so no curves or
        // channels carry into the next test.
        if (m_win) {
            for (ProcessPlugin *p : env()->processPlugings())
                p->procClear();
            env()->channelsConfig()->clear();
            m_win->close();
            delete m_win;
            m_win = nullptr;
        }
        delete m_answerer;
        delete m_sandbox;
    }

    void plotsStandInTheMainWindow()
    {
        QStringList order;
        for (ProcessPlugin *p : env()->processPlugings())
            order << p->objectName();
        // Only the block plug-ins' relative order is fixed: they must follow one another from the
        // receiver on, whatever comes before or after.
        const QStringList blockPath{"AdcBlockReceivePlugin", "ACDCEstimatePlugin", "BlockTimeGraphPlugin",
                                    "SpectrumPlugin", "SpectrumGraphPlugin"};
        QCOMPARE(order.mid(order.indexOf("AdcBlockReceivePlugin"), blockPath.size()), blockPath);
        QVERIFY(timeGraph());
        QVERIFY(spectrumGraph());
        QVERIFY(timeGraph()->plot()->isVisible());
        QVERIFY(spectrumGraph()->plot()->isVisible());
        // A smaller y means the time plot sits above the spectrum plot.
        QVERIFY(timeGraph()->plot()->y() < spectrumGraph()->plot()->y());
        QCOMPARE(timeGraph()->plot()->xAxis->label(), QString("Time, ms"));
        QCOMPARE(timeGraph()->plot()->yAxis->label(), QString("Amplitude, V"));
        QCOMPARE(spectrumGraph()->plot()->xAxis->label(), QString("Frequency, Hz"));
        QCOMPARE(spectrumGraph()->plot()->yAxis->label(), QString("Spectrum, dB"));
        // The spectrum graph depends on SpectrumPlugin alone;
        // spectrumPluginSwitchesTheSpectrumPlot relies on this link.
        QCOMPARE(spectrumGraph()->procPluginDependencyNames(), QStringList{"SpectrumPlugin"});

        // With nothing stored: the time plot scales both axes, the spectrum
        // plot shows -140 to 0 dB on a fixed axis.
        QVERIFY(timeGraph()->plot()->xAutoScale());
        QVERIFY(timeGraph()->plot()->yAutoScale());
        QVERIFY(spectrumGraph()->plot()->xAutoScale());
        QVERIFY(!spectrumGraph()->plot()->yAutoScale());
        // The fixed spectrum range of -140 to 0 dB applies when no settings are stored.
        QCOMPARE(spectrumGraph()->plot()->yAxis->range(), QCPRange(-140, 0));
    }

    void axisLabelsFollowTheLanguage()
    {
        m_win->findChild<QAction *>("actionLangRussian")->trigger();
        // Only the first label is waited for; the other three are expected to have changed by the
        // time it has.
        QTRY_COMPARE_WITH_TIMEOUT(timeGraph()->plot()->xAxis->label(), QString::fromUtf8("Время, мс"), 60000);
        QCOMPARE(timeGraph()->plot()->yAxis->label(), QString::fromUtf8("Амплитуда, В"));
        QCOMPARE(spectrumGraph()->plot()->xAxis->label(), QString::fromUtf8("Частота, Гц"));
        QCOMPARE(spectrumGraph()->plot()->yAxis->label(), QString::fromUtf8("Спектр, дБ"));
        m_win->findChild<QAction *>("actionLangEnglish")->trigger();
        // Switching back restores the English labels that the other tests compare against.
        QTRY_COMPARE_WITH_TIMEOUT(spectrumGraph()->plot()->yAxis->label(), QString("Spectrum, dB"), 60000);
    }

    void oneGraphPerChannel()
    {
        auto devA = makeDevice(&m_type, "A1", {0, 1, 5}, 3000);
        // Two modules at different ADC rates, with four channels in all: three from A and one from
        // B.
        auto devB = makeDevice(&m_type, "B2", {2}, 1000);
        const auto chs = prepare({devA, devB});
        QCOMPARE(chs.size(), 4);
        for (Plot *plot : {timeGraph()->plot(), spectrumGraph()->plot()}) {
            QCOMPARE(plot->graphCount(), 4);
            for (int i = 0; i < chs.size(); ++i) {
                // Graphs follow the channel list's order, each named and coloured after its
                // channel.
                QCOMPARE(plot->graph(i)->name(), chs[i]->uniqueName());
                QCOMPARE(plot->graph(i)->pen().color(), chs[i]->color());
                QVERIFY(plot->graph(i)->visible());
            }
        }
        // graph(2) is module A's hardware channel 5, shown one-based.
        QCOMPARE(timeGraph()->plot()->graph(2)->name(), devA->devStr() + " - Channel 6");
        QCOMPARE(timeGraph()->plot()->graph(1)->pen().color(), QColor(Qt::red));

        // Stop keeps the curves; clearing removes them.
        timeGraph()->procStop();
        QCOMPARE(timeGraph()->plot()->graphCount(), 4);
        timeGraph()->procClear();
        spectrumGraph()->procClear();
        QCOMPARE(timeGraph()->plot()->graphCount(), 0);
        QCOMPARE(spectrumGraph()->plot()->graphCount(), 0);
    }

    void timeGraphStartsAtTheChannelTimeShift()
    {
        // Four channels at 1000 Hz on one module: the ADC runs at 4000 Hz.
        auto dev = makeDevice(&m_type, "T1", {0, 1, 2, 3}, 4000);
        const auto chs = prepare({dev});
        // 25 samples 1 ms apart: a 40 Hz sine of amplitude 3 around 1 V.
        const QVector<double> vals = sine(25, 0.001, 40, 3.0, 1.0);
        // The block's own start time does not move the curve.
        auto block = QSharedPointer<DataBlock>::create(chs[2], vals, 7.0 + chs[2]->timeShift(), 0.001);
        // blockProcess leaves the prepared points on the block as a parameter; blockShowResult
        // takes them off when the graph takes them over.
        timeGraph()->blockProcess(block);
        QVERIFY(block->hasParameter(BlockTimeGraphPlugin::param_timeGraphData()));
        timeGraph()->blockShowResult(block);
        QVERIFY(!block->hasParameter(BlockTimeGraphPlugin::param_timeGraphData()));

        QSharedPointer<QCPGraphDataContainer> data = timeGraph()->plot()->graph(2)->data();
        QCOMPARE(data->size(), 25);
        for (int i = 0; i < 25; ++i) {
            // Keys are in ms and start at the channel's time shift. The third of four channels
            // sampled in turn at 4000 Hz lags 2/4000 s = 0.5 ms, so sample i sits at 0.5 + i.
            QVERIFY2(qAbs(data->at(i)->key - (0.5 + i)) < 1e-9, qPrintable(QString::number(i)));
            QCOMPARE(data->at(i)->value, vals[i]);
        }
        // Only the graph of the block's own channel gets data.
        QCOMPARE(timeGraph()->plot()->graph(0)->data()->size(), 0);
    }

    void mapWithoutAGraphIsDropped()
    {
        auto dev = makeDevice(&m_type, "D1", {0, 1}, 2000);
        const auto chs = prepare({dev});
        // Clearing after prepare removes every graph, so blocks for these channels have nowhere to
        // be drawn.
        timeGraph()->procClear();
        spectrumGraph()->procClear();
        auto block = QSharedPointer<DataBlock>::create(chs[1], sine(64, 0.001, 125, 1.0), 0, 0.001);
        deliver({block});
        // After processing and showing, neither map is left on the block, and no graph is created
        // for it.
        QVERIFY(!block->hasParameter(BlockTimeGraphPlugin::param_timeGraphData()));
        QVERIFY(!block->hasParameter(SpectrumGraphPlugin::param_spectrumGraphData()));
        QCOMPARE(timeGraph()->plot()->graphCount(), 0);

        // A map that is never shown goes with its block.
        QWeakPointer<QCPGraphDataContainer> weak;
        {
            auto lost = QSharedPointer<DataBlock>::create(chs[0], sine(64, 0.001, 125, 1.0), 0, 0.001);
            // blockProcess still attaches a map without a graph; only showing takes it off, and
            // this block is never shown.
            timeGraph()->blockProcess(lost);
            weak = lost->parameter(BlockTimeGraphPlugin::param_timeGraphData())
                       .value<QSharedPointer<QCPGraphDataContainer> >();
            QVERIFY(weak);
        }
        // The weak pointer expires together with the block, so the block held the only strong
        // reference to its map.
        QVERIFY(!weak);
    }

    void spectrumInDbOfTheRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("peakDb");

        // peakDb is relative to the channel's range. Full scale on +-10 V gives 0 dB, a tenth of
        // it gives -20 dB, and 0.25 V on +-2.5 V is also a tenth.
        QTest::newRow("10 V on +-10 V") << 0 << 10.0 << 0.0;
        QTest::newRow("1 V on +-10 V") << 0 << 1.0 << -20.0;
        QTest::newRow("0.25 V on +-2.5 V") << 1 << 0.25 << -20.0;
    }

    void spectrumInDbOfTheRange()
    {
        QFETCH(int, range);
        QFETCH(double, amplitude);
        QFETCH(double, peakDb);

        auto dev = makeDevice(&m_type, "S1", {3}, 1000, range);
        const auto chs = prepare({dev});
        // 1000 samples at 1 ms: 1 Hz bins, the sine centred on bin 50.
        const int n = 1000;
        deliver({QSharedPointer<DataBlock>::create(chs[0], sine(n, 0.001, 50, amplitude), 0, 0.001)});

        QSharedPointer<QCPGraphDataContainer> data = spectrumGraph()->plot()->graph(0)->data();
        // A real spectrum of n samples has n/2 + 1 bins: 501 bins, from 0 to 500 Hz, here.
        QCOMPARE(data->size(), n / 2 + 1);
        int peak = 0;
        for (int i = 0; i < data->size(); ++i) {
            // No point is drawn at an infinite level, and bin i sits at i Hz.
            QVERIFY(std::isfinite(data->at(i)->value));
            QVERIFY(qAbs(data->at(i)->key - i * 1.0) < 1e-9);
            if (data->at(i)->value > data->at(peak)->value)
                peak = i;
        }
        QCOMPARE(peak, 50);
        // The peak must fall within 0.1 dB of the level expected for the range.
        QVERIFY2(qAbs(data->at(peak)->value - peakDb) < 0.1, qPrintable(QString::number(data->at(peak)->value)));
    }

    void emptyBinsAreLeftOut()
    {
        auto dev = makeDevice(&m_type, "Z1", {0, 1}, 2000);
        const auto chs = prepare({dev});
        Plot *plot = spectrumGraph()->plot();
        QSettings set;
        PlotConfigDialog::Config cfg = plot->config();
        cfg.y.autoScale = true;
        // Y autoscale is switched on through loadConfig, so the axis can be checked against the
        // drawn levels further down.
        plot->loadConfig(set, "fftPlot", &cfg);

        // Exactly empty bins have no level: only the others are drawn.
        auto gappy = QSharedPointer<DataBlock>::create(chs[1], QVector<double>(12, 0.0), 0, 0.001);
        // The block's own values are not used: the spectrum and the bin spacing are set directly
        // as the SpectrumPlugin parameters the graph reads.
        gappy->setParameter(SpectrumPlugin::param_spectrum(),
                            QVariant::fromValue(QSharedPointer<QVector<double> >::create(
                                QVector<double>{0, 0.1, 0, 1.0, 0, 0.01, 0})));
        // A df of 10 Hz puts bin k at 10·k Hz, so the non-zero bins 1, 3 and 5 land at 10, 30 and
        // 50 Hz.
        gappy->setParameter(SpectrumPlugin::param_df(), 10.0);
        spectrumGraph()->blockProcess(gappy);
        spectrumGraph()->blockShowResult(gappy);
        QSharedPointer<QCPGraphDataContainer> data = plot->graph(1)->data();
        // Levels are in dB relative to the RMS of a full-scale sine on +-10 V, 10/√2 ≈ 7.07 V:
        // amplitude 1.0 gives about -17 dB, 0.1 about -37 dB and 0.01 about -57 dB.
        const double refRms = 10 / std::sqrt(2.0);
        const QVector<double> keys{10, 30, 50};
        const QVector<double> amps{0.1, 1.0, 0.01};
        QCOMPARE(data->size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(data->at(i)->key, keys[i]);
            QVERIFY(qAbs(data->at(i)->value - 20 * std::log10(amps[i] / refRms)) < 1e-9);
        }

        // A silent channel draws nothing, and the axis spans the levels of
        // the bins that hold something.
        deliver({QSharedPointer<DataBlock>::create(chs[0], QVector<double>(256, 0.0), 0, 0.001)});
        QCOMPARE(plot->graph(0)->data()->size(), 0);
        // The axis runs from the 0.01 bin's level, about -57 dB, up to the 1.0 bin's level, about
        // -17 dB; the all-zero block adds nothing.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(plot->yAxis->range().lower - 20 * std::log10(0.01 / refRms)) < 1e-9, 60000);
        QVERIFY(qAbs(plot->yAxis->range().upper - 20 * std::log10(1.0 / refRms)) < 1e-9);
    }

    void manyBlocksOneRedraw()
    {
        // Sixteen channels over two modules, eight on each, so one delivery reaches many graphs at
        // once.
        auto devA = makeDevice(&m_type, "M1", {0, 1, 2, 3, 4, 5, 6, 7}, 8000);
        auto devB = makeDevice(&m_type, "M2", {0, 1, 2, 3, 4, 5, 6, 7}, 8000);
        const auto chs = prepare({devA, devB});
        // Events left pending from prepare are run before the spies start, so only the redraws
        // caused by the blocks are counted.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QSignalSpy timeReplots(timeGraph()->plot(), &QCustomPlot::afterReplot);
        QSignalSpy spectrumReplots(spectrumGraph()->plot(), &QCustomPlot::afterReplot);

        QList<QSharedPointer<DataBlock> > blocks;
        for (int round = 0; round < 3; ++round)
            for (const auto &ch : chs)
                blocks.append(QSharedPointer<DataBlock>::create(ch, sine(100, 0.001, 10 + ch->num(), 1.0 + round), 0, 0.001));
        deliver(blocks);

        QTRY_COMPARE_WITH_TIMEOUT(timeReplots.count(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(spectrumReplots.count(), 1, 60000);
        // After each plot's first redraw, the extra 150 ms wait shows that the 48 blocks did not
        // trigger any further redraws.
        QTest::qWait(150);
        QCOMPARE(timeReplots.count(), 1);
        QCOMPARE(spectrumReplots.count(), 1);
        // The redraw fitted the automatic axes to the last blocks of all graphs.
        Plot *plot = timeGraph()->plot();
        double top = -1e300;
        for (int g = 0; g < plot->graphCount(); ++g)
            for (auto it = plot->graph(g)->data()->constBegin(); it != plot->graph(g)->data()->constEnd(); ++it)
                top = qMax(top, it->value);
        QVERIFY(top > 2.5);
        // The highest point over all graphs must be the exact top of the y axis; a top above 2.5
        // can only come from the third round.
        QCOMPARE(plot->yAxis->range().upper, top);
        // The first channel of each module has no time shift, so the time axis starts at 0.
        QCOMPARE(plot->xAxis->range().lower, 0.0);
    }

    // New data within the axes as they stand redraw only the changed
    // channels' group, without a whole redraw, and the screen shows them.
    void newDataWithinTheAxesReachTheScreen()
    {
        auto dev = makeDevice(&m_type, "G1", {0, 1}, 2000);
        const auto chs = prepare({dev});
        Plot *plot = timeGraph()->plot();
        // Channel 0 at amplitude 1 sets the axis extremes; channel 1 at amplitude 0.5 stays inside
        // them.
        deliver({QSharedPointer<DataBlock>::create(chs[0], sine(400, 0.001, 5, 1.0), 0, 0.001),
                 QSharedPointer<DataBlock>::create(chs[1], sine(400, 0.001, 5, 0.5), 0, 0.001)});
        QTRY_VERIFY_WITH_TIMEOUT(plot->yAxis->range().upper > 0.99, 60000);
        // The axis is waited on until it fits amplitude 1, then pending drawing is given time to
        // settle before the reference image is taken.
        QTest::qWait(300);
        const QImage before = plot->grab().toImage();
        QSignalSpy wholeRedraws(plot, &QCustomPlot::afterReplot);

        // The same extremes, another shape.
        deliver({QSharedPointer<DataBlock>::create(chs[1], sine(400, 0.001, 7, 0.5), 0, 0.001)});
        // The image changes while afterReplot never fires, so the new curve reached the screen
        // without a full replot.
        QTRY_VERIFY_WITH_TIMEOUT(plot->grab().toImage() != before, 60000);
        QCOMPARE(wholeRedraws.count(), 0);
    }

    void graphsFollowChannelVisibility()
    {
        auto dev = makeDevice(&m_type, "V1", {0, 1}, 2000);
        const auto chs = prepare({dev});
        deliver({QSharedPointer<DataBlock>::create(chs[0], sine(50, 0.001, 20, 1.0), 0, 0.001),
                 QSharedPointer<DataBlock>::create(chs[1], sine(50, 0.001, 20, 5.0), 0, 0.001)});
        // Channel 1 at amplitude 5 pushes the axis below -4.5; waiting for that shows that both
        // blocks have been drawn.
        QTRY_VERIFY_WITH_TIMEOUT(timeGraph()->plot()->yAxis->range().lower < -4.5, 60000);
        QSignalSpy replots(timeGraph()->plot(), &QCustomPlot::afterReplot);
        const QCPRange yBefore = timeGraph()->plot()->yAxis->range();

        // Unticking the channel in the signal parameters panel.
        QTableWidgetItem *tick = env()->chSignalParamsPanel()->table()->item(1, ChannelSignalParamPanel::column_ch);
        QVERIFY(tick);
        tick->setCheckState(Qt::Unchecked);
        // Unticking takes effect at once, on the channel and on its graph in both plots.
        QVERIFY(!chs[1]->visible());
        QVERIFY(!timeGraph()->plot()->graph(1)->visible());
        QVERIFY(!spectrumGraph()->plot()->graph(1)->visible());
        QVERIFY(timeGraph()->plot()->graph(0)->visible());
        // The redraw caused by the change comes later, through the event loop, so the spy is
        // emptied and then waited on.
        replots.clear();
        QTRY_VERIFY_WITH_TIMEOUT(replots.count() > 0, 60000);
        // The hidden graph still counts for the automatic scale.
        QCOMPARE(timeGraph()->plot()->yAxis->range().lower, yBefore.lower);
        QCOMPARE(timeGraph()->plot()->yAxis->range().upper, yBefore.upper);

        // Ticking the channel again shows its graph in both plots once more.
        tick->setCheckState(Qt::Checked);
        QVERIFY(timeGraph()->plot()->graph(1)->visible());
        QVERIFY(spectrumGraph()->plot()->graph(1)->visible());
    }

    void spectrumPluginSwitchesTheSpectrumPlot()
    {
        QVERIFY(spectrumGraph()->procEnabled());
        // Disabling SpectrumPlugin also disables and hides the spectrum graph, which depends on
        // it, while the time plot stays visible.
        spectrum()->procSetEnabled(false);
        QVERIFY(!spectrumGraph()->procEnabled());
        QVERIFY(!spectrumGraph()->plot()->isVisible());
        QVERIFY(timeGraph()->plot()->isVisible());
        spectrum()->procSetEnabled(true);
        QVERIFY(spectrumGraph()->procEnabled());
        QVERIFY(spectrumGraph()->plot()->isVisible());

        // The same from stored settings, whatever the graph's own switch.
        {
            QSettings set;
            set.setValue("KvMeasEnviroment/ProcessPlugins/SpectrumPlugin/Enabled", false);
            // The inner scope writes SpectrumPlugin as off and the graph as on before another
            // QSettings reads them back.
            set.setValue("KvMeasEnviroment/ProcessPlugins/SpectrumGraphPlugin/Enabled", true);
        }
        QSettings set;
        env()->loadSettings(set);
        // Loading applies the dependency: the graph ends up disabled despite its own stored
        // switch.
        QVERIFY(!spectrumGraph()->procEnabled());
        QVERIFY(!spectrumGraph()->plot()->isVisible());
    }

    void axisSettingsRoundTrip()
    {
        // Edit the spectrum plot's axes in its dialog...
        Plot *plot = spectrumGraph()->plot();
        QTimer poll;
        bool edited = false;
        // Every 20 ms the timer looks for the config dialog that the double click opens as the
        // active modal widget, and fills it in once; edited stops a second pass.
        connect(&poll, &QTimer::timeout, [&]() {
            auto *dlg = qobject_cast<PlotConfigDialog *>(QApplication::activeModalWidget());
            if (!dlg || edited)
                return;
            edited = true;
            dlg->findChild<QDoubleSpinBox *>("XMin")->setValue(10);
            dlg->findChild<QDoubleSpinBox *>("XMax")->setValue(5000);
            dlg->findChild<QCheckBox *>("XScaleAuto")->setChecked(false);
            dlg->findChild<QDoubleSpinBox *>("YMin")->setValue(-120.5);
            dlg->accept();
        });
        poll.start(20);
        QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, plot->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(edited, 60000);
        QCOMPARE(plot->xAxis->range(), QCPRange(10, 5000));
        // YMax is left alone, so the upper bound stays at 0 dB.
        QCOMPARE(plot->yAxis->range(), QCPRange(-120.5, 0));

        // ...save them with the application's settings...
        {
            QSettings set;
            env()->saveSettings(set);
        }
        QSettings set;
        // Plot settings are stored under KvMeasEnviroment/ProcessPlugins/<plug-in>/<plot name>,
        // with x/ and y/ subkeys.
        set.beginGroup("KvMeasEnviroment/ProcessPlugins/SpectrumGraphPlugin/fftPlot");
        QCOMPARE(set.value("x/min").toDouble(), 10.0);
        QCOMPARE(set.value("x/max").toDouble(), 5000.0);
        QCOMPARE(set.value("x/autoscale").toBool(), false);
        QCOMPARE(set.value("y/min").toDouble(), -120.5);
        QCOMPARE(set.value("y/autoscale").toBool(), false);
        set.endGroup();
        // The time plot is saved alongside the spectrum plot, with a y maximum of 10.
        QCOMPARE(set.value("KvMeasEnviroment/ProcessPlugins/BlockTimeGraphPlugin/timePlot/y/max").toDouble(), 10.0);

        // ...and find them again in the next session.
        delete m_win;
        m_win = nullptr;
        // A new window reads the settings saved above: the spectrum plot keeps its manual axes,
        // while the time plot still autoscales x.
        startApp();
        plot = spectrumGraph()->plot();
        QVERIFY(!plot->xAutoScale());
        QCOMPARE(plot->xAxis->range(), QCPRange(10, 5000));
        QCOMPARE(plot->yAxis->range(), QCPRange(-120.5, 0));
        QVERIFY(timeGraph()->plot()->xAutoScale());
    }

    void runOnFakeModulesDrawsTheBlocks()
    {
        auto dev = DataPathRig::makeDevice("F1", {0, 1}, 1000);
        // Channel c carries an 80 Hz sine of amplitude c + 1 at sample index i, with 1000 samples
        // per second.
        dev->pushRecvWords(DataPathRig::frames(2, 2500, [](int c, int i) {
            return (c + 1) * std::sin(2 * pi * 80 * i / 1000.0);
        }));
        DataPathRig::selectDevices(env()->deviceTree(), {dev});
        auto *receiver = qobject_cast<AdcBlockReceivePlugin *>(env()->plugin("AdcBlockReceivePlugin"));
        QVERIFY(receiver);
        QAction *start = m_win->findChild<QAction *>("actionStart");
        QAction *stop = m_win->findChild<QAction *>("actionStop");
        start->trigger();
        // Start enables Stop, which shows the run is live.
        QVERIFY(stop->isEnabled());

        Plot *tp = timeGraph()->plot();
        Plot *sp = spectrumGraph()->plot();
        // Start prepares one graph per enabled channel of the selected module in each plot.
        QCOMPARE(tp->graphCount(), 2);
        QCOMPARE(sp->graphCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(receiver->lastDataBlocks().at(0) && receiver->lastDataBlocks().at(1), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(tp->graph(0)->data()->size() == 25 && tp->graph(1)->data()->size() == 25, 60000);
        // 13 spectrum bins follow from blocks of 25 samples: 25/2 + 1 = 13.
        QTRY_VERIFY_WITH_TIMEOUT(sp->graph(0)->data()->size() == 13 && sp->graph(1)->data()->size() == 13, 60000);
        stop->trigger();
        QVERIFY(!stop->isEnabled());

        // The last blocks no longer carry the maps the graphs took over, and
        // the curves stay after Stop.
        for (const QSharedPointer<DataBlock> &b : receiver->lastDataBlocks()) {
            QVERIFY(!b->hasParameter(BlockTimeGraphPlugin::param_timeGraphData()));
            QVERIFY(!b->hasParameter(SpectrumGraphPlugin::param_spectrumGraphData()));
        }
        QCOMPARE(tp->graph(1)->data()->size(), 25);
        // The second point of channel 1 is the 1 ms sample step plus its 0.5 ms lag behind channel
        // 0, so it sits at 1.5 ms.
        QVERIFY(qAbs(tp->graph(1)->data()->at(1)->key - (1.0 + 0.5)) < 1e-9);
        QCOMPARE(sp->graph(1)->data()->size(), 13);
    }

    // A block far longer than the plot is wide is drawn from its first to its
    // last sample with every pixel column's extremes and at most two points
    // per column; narrowing the axis redraws the last block at the new
    // columns.
    void longBlocksAreDrawnAtThePlotsColumns()
    {
        const int n = 100000;
        auto dev = DataPathRig::makeDevice("L1", {0}, n);
        // A 37 Hz sine with one +4 spike at sample 41234, so the block's maximum is a single
        // isolated point that the reduction has to keep.
        auto value = [](int, int i) { return std::sin(2 * pi * 37 * i / 100000.0) + (i == 41234 ? 4.0 : 0.0); };
        dev->pushRecvWords(DataPathRig::frames(1, n + 100, value));
        DataPathRig::selectDevices(env()->deviceTree(), {dev});
        auto *receiver = qobject_cast<AdcBlockReceivePlugin *>(env()->plugin("AdcBlockReceivePlugin"));
        // The receiver's block must hold all n samples, as the size check below expects.
        receiver->setBlockTime(1000, 1000);
        m_win->findChild<QAction *>("actionStart")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(receiver->lastDataBlocks().value(0), 60000);
        m_win->findChild<QAction *>("actionStop")->trigger();
        const QVector<double> vals = receiver->lastDataBlocks().at(0)->values();
        QCOMPARE(vals.size(), n);
        const double lo = *std::min_element(vals.begin(), vals.end());
        const double hi = *std::max_element(vals.begin(), vals.end());

        Plot *plot = timeGraph()->plot();
        // There is one pixel column per pixel of the axis rect's width.
        const int columns = plot->xAxis->axisRect()->width();
        // At most two points per column, plus a little room for the ends.
        QTRY_VERIFY_WITH_TIMEOUT(plot->graph(0)->data()->size() <= 2 * columns + 4, 60000);
        QSharedPointer<QCPGraphDataContainer> data = plot->graph(0)->data();
        QCOMPARE(data->constBegin()->key, 0.0);
        // Keys are in ms, 0.01 ms per sample at 100 kHz, so the last sample, 99999, sits at 999.99
        // ms.
        QVERIFY(qAbs((data->constEnd() - 1)->key - (n - 1) * 0.01) < 1e-9);
        bool found = false;
        const QCPRange values = data->valueRange(found);
        // The reduced curve keeps the block's exact lowest and highest values, spike included, and
        // the y axis fits the highest.
        QCOMPARE(values.lower, lo);
        QCOMPARE(values.upper, hi);
        QTRY_COMPARE_WITH_TIMEOUT(plot->yAxis->range().upper, hi, 60000);

        // A tenth of the block across the whole axis.
        QSettings set;
        PlotConfigDialog::Config cfg = plot->config();
        cfg.x.autoScale = false;
        cfg.x.min = 0;
        cfg.x.max = 100;
        // A fixed x axis from 0 to 100 ms spreads a tenth of the 1000 ms block across every
        // column.
        plot->loadConfig(set, "timePlot", &cfg);
        auto pointsShown = [plot]() {
            int cnt = 0;
            for (auto it = plot->graph(0)->data()->constBegin(); it != plot->graph(0)->data()->constEnd(); ++it)
                cnt += it->key <= 100 ? 1 : 0;
            return cnt;
        };
        // Under the old 0 to 1000 ms reduction this tenth would hold about a fifth as many points
        // as there are columns; more than that shows the last block was reduced again for the
        // narrower axis.
        QTRY_VERIFY_WITH_TIMEOUT(pointsShown() > columns, 60000);
        QVERIFY(pointsShown() <= 2 * columns + 4);
    }

    void scriptedRunShowsEveryChannel()
    {
        auto devA = makeDevice(&m_type, "R1", {0, 1, 2}, 30000);
        // Three channels at 10 kHz each on R1, and one channel at 10 kHz on R2 on the +-2.5 V
        // range, matching dt = 1e-4.
        auto devB = makeDevice(&m_type, "R2", {4}, 10000, 1);
        const auto chs = prepare({devA, devB});
        const int n = 250;
        const double dt = 1e-4;
        QList<QSharedPointer<DataBlock> > blocks;
        for (const auto &ch : chs) {
            // Channel 0 gets amplitude 8 with no offset, so the time axis must reach past ±7.5.
            const double amp = ch->num() == 3 ? 2.0 : 8.0 / (ch->num() + 1);
            QVector<double> v = sine(n, dt, 200.0 * (ch->num() + 1), amp, 0.5 * ch->num());
            // Each block starts at its channel's time shift.
            blocks.append(QSharedPointer<DataBlock>::create(ch, v, ch->timeShift(), dt));
        }
        deliver(blocks);
        Plot *tp = timeGraph()->plot();
        Plot *sp = spectrumGraph()->plot();
        // Waits until both plots have fitted the new data: past 1000 Hz on the spectrum plot and
        // past 20 ms on the time plot.
        QTRY_VERIFY_WITH_TIMEOUT(sp->xAxis->range().upper > 1000 && tp->xAxis->range().upper > 20, 60000);
        for (int g = 0; g < chs.size(); ++g) {
            QCOMPARE(tp->graph(g)->data()->size(), n);
            QCOMPARE(sp->graph(g)->data()->size(), n / 2 + 1);
        }
        // Time: from 0 to the last sample of the latest channel (channel 3
        // of the first module lags 2/30000 s).
        QCOMPARE(tp->xAxis->range().lower, 0.0);
        // (249 · 0.1 ms) + (2/30000 s in ms) = 24.9 + 0.0667 ≈ 24.967 ms.
        QVERIFY(qAbs(tp->xAxis->range().upper - ((n - 1) * dt + 2.0 / 30000) * 1000) < 1e-9);
        QVERIFY(tp->yAxis->range().lower < -7.5 && tp->yAxis->range().upper > 7.5);
        // Spectrum: 0 Hz to Nyquist, dB axis fixed.
        QCOMPARE(sp->xAxis->range().lower, 0.0);
        // The Nyquist frequency for dt = 1e-4 s is 5000 Hz.
        QVERIFY(qAbs(sp->xAxis->range().upper - 0.5 / dt) < 1e-6);
        QCOMPARE(sp->yAxis->range(), QCPRange(-140, 0));

        const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + "/graph_plugins_window.png";
        // A render of the whole window is saved under artifacts next to the test binary's
        // directory, and its path is logged.
        QVERIFY(m_win->grab().save(file));
        qInfo("window render saved to %s", qPrintable(QDir::cleanPath(file)));
    }
};

// QTEST_MAIN runs a full application instance, which the main window and the plot widgets need.
QTEST_MAIN(TestGraphPlugins)
#include "tst_GraphPlugins.moc"

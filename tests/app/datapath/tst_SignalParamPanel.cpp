/*
 * Drives the main window's signal parameter panel through its channel list and two analysis
 * plug-ins, and checks the table the panel keeps: one row per channel, then fixed device, channel
 * and colour columns, then one column per figure at column 3 plus the figure id. Each test gets a
 * fresh window and device from init and loses them in cleanup, while the helpers reach the panel,
 * the channel list and the plug-ins through the Environment singleton. Figures are written either
 * straight with setParam or by running a DataBlock through a plug-in's blockProcess and then
 * blockShowResult, and the tests pin down formatting, hiding, clearing and stale-result rules.
 */
#include <QtTest>
#include <QHeaderView>
#include <QTableWidget>
#include <cmath>

#include "AppIdentity.h"
#include "ChannelSignalParamPanel.h"
#include "DataBlock.h"
#include "DataPathRig.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "in/InDataChannelsConfig.h"
#include "numra.h"
#include "proc/ACDCEstimatePlugin.h"
#include "proc/SpectrumPlugin.h"

using namespace KvMeasStudio;
using DataPathRig::makeDevice;

// The signal parameters panel with the analysis plug-ins of the main window.
class TestSignalParamPanel : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    MainWindow *m_win = nullptr;
    QSharedPointer<KvMeas::Device> m_dev;

    static ChannelSignalParamPanel *panel() { return Environment::instance()->chSignalParamsPanel(); }
    static QTableWidget *table() { return panel()->table(); }
    static InDataChannelsConfig *channels() { return Environment::instance()->channelsConfig(); }
    static QString cell(int row, int col)
    {
        QTableWidgetItem *item = table()->item(row, col);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // Adds n channels numbered from 0 on m_dev and returns the last one; with n of zero it returns
    // a null pointer.
    QSharedPointer<ChannelInfo> addChannels(int n)
    {
        QSharedPointer<ChannelInfo> last;
        for (int i = 0; i < n; ++i)
            last = channels()->add(m_dev, i, QStringLiteral("Channel %1").arg(i + 1));
        return last;
    }
    // Sampled at 10 kHz (dt of 1e-4 s), so n samples give a bin spacing of 10000/n Hz; for
    // example, 1000 samples put a 500 Hz tone exactly on bin 50.
    static QSharedPointer<DataBlock> sineBlock(QSharedPointer<ChannelInfo> ch, int n, double freq, double amp)
    {
        const double dt = 1.0 / 10000;
        QVector<double> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = amp * std::sin(2 * M_PI * freq * i * dt);
        return QSharedPointer<DataBlock>(new DataBlock(ch, v, 0, dt));
    }
    template <typename T>
    static T *plugin()
    {
        // qobject_cast yields null if the plug-in registered under T's name is not a T.
        return qobject_cast<T *>(Environment::instance()->plugin(T::typePluginName()));
    }

private slots:
    void initTestCase() { AppIdentity::apply(); }

    void init()
    {
        // The C locale makes formatted figures use a decimal point; localeFormatting changes it
        // per row, and this resets it for the next test.
        QLocale::setDefault(QLocale::c());
        // The sandbox and answerer are made before the window and deleted after it in cleanup, so
        // they cover its whole life.
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_win = new MainWindow;
        m_dev = makeDevice("P1", {0, 1, 2}, 1000);
    }

    void cleanup()
    {
        // The window is closed before it is deleted, and the device is released only after the
        // window is gone.
        m_win->close();
        delete m_win;
        m_win = nullptr;
        m_dev.reset();
        delete m_answerer;
        delete m_sandbox;
    }

    void rowsAndColumns()
    {
        QCOMPARE(panel()->objectName(), QString("SignalParamsPanel"));
        QCOMPARE(panel()->windowTitle(), QString("Signal parameters"));
        QStringList headers;
        for (int c = 0; c < table()->columnCount(); ++c)
            headers.append(table()->horizontalHeaderItem(c)->text());
        QCOMPARE(headers, (QStringList{"Device", "Channel", "Color", "DC", "AC", "Peak Freq", "Peak Amp", "SNR",
                                       "THD", "SINAD", "SFDR", "ENOB"}));
        QVERIFY(table()->verticalHeader()->isHidden());
        QCOMPARE(table()->editTriggers(), QAbstractItemView::NoEditTriggers);

        // Three channels give three rows; row 1 is the channel numbered 1, shown as "Channel 2",
        // checked, with red as its colour in a cell that is neither selectable nor editable, and
        // with an empty DC cell.
        addChannels(3);
        QCOMPARE(table()->rowCount(), 3);
        QCOMPARE(cell(1, 0), QString("FakeDev, P1"));
        QCOMPARE(cell(1, 1), QString("Channel 2"));
        QCOMPARE(table()->item(1, 1)->checkState(), Qt::Checked);
        QCOMPARE(table()->item(1, 2)->background().color(), QColor(Qt::red));
        QCOMPARE(table()->item(1, 2)->flags(), Qt::ItemIsEnabled);
        QCOMPARE(cell(1, 3), QString());

        // Clearing the channels drops every row but keeps all 12 columns.
        channels()->clear();
        QCOMPARE(table()->rowCount(), 0);
        QCOMPARE(table()->columnCount(), 12);
    }

    void spectrumColumnsFollowThePlugin()
    {
        addChannels(3);
        SpectrumPlugin *spectrum = plugin<SpectrumPlugin>();
        // Figure id 2 lands in column 5, Peak Freq, since figure columns start at 3.
        panel()->setParam(channels()->channels().at(2), 2, 50.0, 'f', 3);
        QCOMPARE(cell(2, 5), QString("50.000"));
        // Disabling the spectrum plug-in hides its seven columns, Peak Freq through ENOB, but not
        // the rows.
        spectrum->procSetEnabled(false);
        QStringList visible;
        for (int c = 0; c < table()->columnCount(); ++c) {
            if (!table()->isColumnHidden(c))
                visible.append(table()->horizontalHeaderItem(c)->text());
        }
        QCOMPARE(visible, (QStringList{"Device", "Channel", "Color", "DC", "AC"}));
        QCOMPARE(table()->rowCount(), 3);
        spectrum->procSetEnabled(true);
        for (int c = 0; c < table()->columnCount(); ++c)
            QVERIFY(!table()->isColumnHidden(c));
        // Figures from before the switch are not shown again.
        QCOMPARE(cell(2, 5), QString());

        // Switching the AC/DC plug-in off keeps its columns and their values.
        auto ch = channels()->channels().first();
        // A constant block of 1.25 gives a DC of 1.25, printed with six decimals.
        QSharedPointer<DataBlock> block(new DataBlock(ch, QVector<double>(100, 1.25), 0, 0.001));
        plugin<ACDCEstimatePlugin>()->blockProcess(block);
        plugin<ACDCEstimatePlugin>()->blockShowResult(block);
        plugin<ACDCEstimatePlugin>()->procSetEnabled(false);
        QVERIFY(!table()->isColumnHidden(3));
        QCOMPARE(cell(0, 3), QString("1.250000"));
    }

    void localeFormatting_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<char>("format");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        // The NaN and infinite rows expect empty text: a figure that is not finite clears its cell
        // instead of printing.
        QTest::newRow("point") << QLocale::c() << 1.5 << 'f' << 6 << "1.500000";
        QTest::newRow("comma") << QLocale(QLocale::German) << 1.5 << 'f' << 6 << "1,500000";
        QTest::newRow("negative dB") << QLocale::c() << -81.234 << 'f' << 2 << "-81.23";
        QTest::newRow("undefined") << QLocale::c() << std::nan("") << 'f' << 2 << "";
        QTest::newRow("infinite") << QLocale::c() << HUGE_VAL << 'f' << 2 << "";
    }
    void localeFormatting()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(char, format);
        QFETCH(int, precision);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        auto ch = addChannels(1);
        // Writes 7.0 first so the cell holds text, proving that the second write replaces or
        // clears it.
        panel()->setParam(ch, 0, 7.0, 'f', 1);
        panel()->setParam(ch, 0, value, format, precision);
        QCOMPARE(cell(0, 3), text);
    }

    void writesOnlyWhereARowAndColumnExist()
    {
        auto old = addChannels(1);
        // Id 100 has no column, so this write must be ignored without adding one.
        panel()->setParam(old, 100, 1.0, 'f', 1);
        channels()->clear();
        QCOMPARE(table()->columnCount(), 12);
        // After the clear the old channel has no row, so nothing is written and no row appears.
        panel()->setParam(old, 0, 1.0, 'f', 1);
        QCOMPARE(table()->rowCount(), 0);

        // A late result of the channel that had row 0 in an earlier run.
        auto ch = addChannels(1);
        // The new channel now holds row 0, but the write names the old channel, so row 0 stays
        // empty.
        panel()->setParam(old, 0, 3.0, 'f', 1);
        QCOMPARE(cell(0, 3), QString());

        // Nine figures exist before (columns 3 to 11), so the new one gets id 9 and column 12.
        const int id = panel()->addParam("Extra");
        QCOMPARE(id, 9);
        panel()->setParam(ch, id, 3.0, 'f', 1);
        // Row 0 existed before the column was added and has no item in it, while a row added
        // afterwards gets one and accepts the write.
        QCOMPARE(cell(0, 3 + id), QString("<none>"));
        addChannels(1);
        panel()->setParam(channels()->channels().at(1), id, 3.0, 'f', 1);
        QCOMPARE(cell(1, 3 + id), QString("3.0"));
    }

    void visibilityBothWays()
    {
        addChannels(2);
        auto ch1 = channels()->channels().at(1);
        QSignalSpy spy(ch1.data(), &ChannelInfo::visibilityChanged);
        // Unchecking the box in the Channel column hides only that channel and emits one signal.
        table()->item(1, 1)->setCheckState(Qt::Unchecked);
        QVERIFY(!ch1->visible());
        QCOMPARE(spy.count(), 1);
        QVERIFY(channels()->channels().at(0)->visible());

        ch1->setVisible(true);
        QCOMPARE(table()->item(1, 1)->checkState(), Qt::Checked);
        // A second setVisible(true) changes nothing and emits no signal, so the count stays at 2.
        ch1->setVisible(true);
        QCOMPARE(spy.count(), 2);
        ch1->setVisible(false);
        QCOMPARE(table()->item(1, 1)->checkState(), Qt::Unchecked);
        QCOMPARE(spy.count(), 3);
    }

    void colourTableWrapsAfterFourteen()
    {
        // Starts from an empty list, so indexes 13 and 14 below are the 14th and 15th channels
        // added.
        QSignalSpy cleared(channels(), &InDataChannelsConfig::cleared);
        channels()->clear();
        QCOMPARE(cleared.count(), 1);
        // Fourteen colours are used in turn, so channel 14 repeats channel 0's blue while its
        // number keeps counting; after a clear, numbering and colours restart at 0 and blue.
        addChannels(15);
        QCOMPARE(channels()->channels().at(13)->color(), QColor(Qt::darkYellow));
        QCOMPARE(channels()->channels().at(14)->color(), QColor(Qt::blue));
        QCOMPARE(channels()->channels().at(14)->num(), 14);
        channels()->clear();
        QCOMPARE(addChannels(1)->num(), 0);
        QCOMPARE(channels()->channels().at(0)->color(), QColor(Qt::blue));
    }

    void figuresABlockLacksAreEmptied()
    {
        auto ch = addChannels(1);
        SpectrumPlugin *spectrum = plugin<SpectrumPlugin>();
        ACDCEstimatePlugin *acdc = plugin<ACDCEstimatePlugin>();

        // 1000 samples, a bin-centred tone of 1 V at 500 Hz.
        auto good = sineBlock(ch, 1000, 500, 1.0);
        // The AC/DC plug-in runs before the spectrum plug-in on the same block here;
        // cachedResultsMatchOneShotNumra also uses the other order.
        acdc->blockProcess(good);
        spectrum->blockProcess(good);
        QVERIFY(good->hasParameter(SpectrumPlugin::param_spectrum()));
        const QVariant spec = good->parameter(SpectrumPlugin::param_spectrum());
        // 1000 samples give 1000/2 + 1 = 501 bins spaced 10000/1000 = 10 Hz apart.
        QCOMPARE(spec.value<QSharedPointer<QVector<double> > >()->size(), 501);
        QCOMPARE(good->parameter(SpectrumPlugin::param_df()).toDouble(), 10.0);
        acdc->blockShowResult(good);
        spectrum->blockShowResult(good);
        // A 1 V sine has an rms of 1/√2 ≈ 0.707, so both the peak amplitude and AC read 0.707.
        QCOMPARE(cell(0, 5), QString("500.000"));
        QCOMPARE(cell(0, 6).left(5), QString("0.707"));
        QCOMPARE(cell(0, 4).left(5), QString("0.707"));
        QVERIFY(!cell(0, 7).isEmpty());

        // A 130 Hz tone in 25 ms at 500 kHz lies at bin 3.25, below the
        // first bin the figures accept: the search sees only its skirt, so
        // neither a peak nor any figure is shown.
        QVector<double> low(12500);
        for (int i = 0; i < low.size(); ++i)
            low[i] = 2.0 * std::sin(2 * M_PI * 130 * i * 2e-6);
        auto lowTone = QSharedPointer<DataBlock>::create(ch, low, 0.0, 2e-6);
        spectrum->blockProcess(lowTone);
        QVERIFY(lowTone->hasParameter(SpectrumPlugin::param_spectrum()));
        QVERIFY(!lowTone->hasParameter(SpectrumPlugin::param_peakFreq()));
        QVERIFY(!lowTone->hasParameter(SpectrumPlugin::param_peakAmp()));
        spectrum->blockShowResult(lowTone);
        for (int col = 5; col <= 11; ++col)
            QCOMPARE(cell(0, col), QString());
        // Showing the good block again restores the peak column, so the emptying came from the
        // low-tone block and not from a lost column.
        spectrum->blockShowResult(good);
        QCOMPARE(cell(0, 5), QString("500.000"));

        // 25 samples: a spectrum of 13 bins with a peak, but too short for
        // the spectral figures, which must not stay from the block before.
        auto shortBlock = sineBlock(ch, 25, 4000, 1.0);
        // At 10 kHz, 25 samples give bins of 400 Hz and 25/2 + 1 = 13 bins; the 4000 Hz tone sits
        // on bin 10.
        spectrum->blockProcess(shortBlock);
        QVERIFY(shortBlock->hasParameter(SpectrumPlugin::param_peakFreq()));
        QVERIFY(!shortBlock->hasParameter(SpectrumPlugin::param_snr()));
        spectrum->blockShowResult(shortBlock);
        QVERIFY(!cell(0, 5).isEmpty());
        for (int col = 7; col <= 11; ++col)
            QCOMPARE(cell(0, col), QString());

        // 23 samples: no peak window at all; DC and AC of a block without them.
        auto tiny = sineBlock(ch, 23, 3200, 1.0);
        // 23 samples give 12 bins of about 435 Hz; the AC/DC plug-in never processed this block,
        // so its show step must empty columns 3 and 4 too.
        spectrum->blockProcess(tiny);
        QVERIFY(tiny->hasParameter(SpectrumPlugin::param_spectrum()));
        QVERIFY(!tiny->hasParameter(SpectrumPlugin::param_peakFreq()));
        spectrum->blockShowResult(tiny);
        acdc->blockShowResult(tiny);
        for (int col = 3; col <= 11; ++col)
            QCOMPARE(cell(0, col), QString());
    }

    void cachedResultsMatchOneShotNumra()
    {
        auto ch = addChannels(1);
        SpectrumPlugin *spectrum = plugin<SpectrumPlugin>();
        ACDCEstimatePlugin *acdc = plugin<ACDCEstimatePlugin>();
        // Alternating lengths make the cache serve several sizes; blocks of
        // one length in a row, each freed before the next is made (its
        // samples may land where the last ones were), and the plug-ins in
        // either order share the windowed block only within a block.
        int i = 0;
        // Lengths 1000, 999 and 25 cover an even size, an odd size and the short length from the
        // figures test.
        for (int n : {1000, 999, 1000, 1000, 1000, 25, 999}) {
            auto block = sineBlock(ch, n, 730, 0.8 + 0.1 * i);
            // Odd i runs the spectrum plug-in first, even i the AC/DC plug-in first.
            if (i++ % 2) {
                spectrum->blockProcess(block);
                acdc->blockProcess(block);
            } else {
                acdc->blockProcess(block);
                spectrum->blockProcess(block);
            }
            const QVector<double> v = block->values();

            double dc = 0, ac = 0;
            // The plug-in's DC and AC must equal a direct numra call on the same samples.
            QCOMPARE(numra_acdc_estimation(v.constData(), n, &dc, &ac), 0);
            QCOMPARE(block->parameter(ACDCEstimatePlugin::param_dc()).toDouble(), dc);
            QCOMPARE(block->parameter(ACDCEstimatePlugin::param_ac()).toDouble(), ac);

            // Builds the spectrum directly: a window of length n applied with scaling, then the
            // rms amplitude spectrum with n/2 + 1 bins; the window context is destroyed after use.
            t_numra_window_context win = numra_window_context_create(NUMRA_WINTYPE_BH_4TERM, nullptr, n);
            QVector<double> work(n), spec(n / 2 + 1);
            numra_window_apply_scaled(v.constData(), win, work.data());
            double df = 0;
            QCOMPARE(numra_amp_pha_spectrum_rms(work.constData(), n, block->dt(), 0, spec.data(), nullptr, &df), 0);
            numra_window_context_destroy(win);
            // QVector comparison uses ==, so every bin must be exactly equal, not equal within a
            // tolerance.
            QCOMPARE(*block->parameter(SpectrumPlugin::param_spectrum()).value<QSharedPointer<QVector<double> > >(),
                     spec);
            QCOMPARE(block->parameter(SpectrumPlugin::param_df()).toDouble(), df);
        }
    }
};

// Generates main, which creates the application and runs each private slot in order, with init and
// cleanup around each test.
QTEST_MAIN(TestSignalParamPanel)
#include "tst_SignalParamPanel.moc"

/*
 * Runs the real main window for end-to-end tests: it loads and queries the m730sim bench through
 * its C calls, and owns the window for App's lifetime. It reaches the device tree, plugins and
 * signal-parameter panel through the Environment singleton. Panel cells are read as numbers, with
 * NaN when a cell holds none, so waitForRows can poll until a run has filled them. graphMismatch
 * rebuilds a channel's last block as full graph points and checks what the plot keeps of them.
 */
#include "E2eRig.h"

#include "Environment.h"
#include "ChannelSignalParamPanel.h"
#include "MainWindow.h"
#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "devs/DeviceTree.h"
#include "ifaces/in/DevAdcInfo.h"
#include "ifaces/in/DevAdcStdSeq32Config.h"
#include "plot/BlockTimeGraphPlugin.h"
#include "plot/SpectrumGraphPlugin.h"
#include "DataBlock.h"
#include "in/ChannelInfo.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/SpectrumPlugin.h"

#include "m730sim.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLocale>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <limits>
#include <memory>

using namespace KvMeasStudio;

namespace E2eRig {

bool loadBench(const QByteArray &iniText)
{
    if (iniText.isEmpty()) {
        // Without text the stand-in would take a bench file named in the
        // environment before its built-in bench.
        qunsetenv("M730SIM_BENCH");
        // m730sim_reset returns 0 on success.
        return m730sim_reset(nullptr) == 0;
    }
    return m730sim_reset(iniText.constData()) == 0;
}

int moduleId(const QString &serial)
{
    return m730sim_module_find(serial.toLatin1().constData());
}

App::App() : m_win(new MainWindow)
{
    m_win->show();
    // A constructor cannot report a test failure, so it only warns; callers' checks on the window
    // then fail.
    if (!QTest::qWaitForWindowExposed(m_win))
        qWarning("main window not exposed");
}

App::~App()
{
    // Closed before deletion, so the window's close handling runs first.
    m_win->close();
    delete m_win;
}

QAction *App::action(const char *objectName) const
{
    return m_win->findChild<QAction *>(QLatin1String(objectName));
}

bool App::running() const
{
    // A run counts as active while Stop is enabled.
    return action("actionStop")->isEnabled();
}

DeviceTree *App::tree() const
{
    return Environment::instance()->deviceTree();
}

QList<QSharedPointer<KvMeas::Device> > App::listed() const
{
    return tree()->devlist();
}

QList<QSharedPointer<KvMeas::Device> > App::ticked() const
{
    return tree()->selectedList();
}

void App::tickAll(bool ticked)
{
    QTreeWidget *widget = m_win->findChild<QTreeWidget *>(QStringLiteral("devicesTree"));
    // Every item, children included, is changed through its check state, as a click would change
    // it.
    for (QTreeWidgetItemIterator it(widget); *it; ++it)
        (*it)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

bool App::setChannels(const QSharedPointer<KvMeas::Device> &dev, const QVector<int> &channels, double adcFreq)
{
    // Changes go to a clone owned here; the device's own configuration changes only through
    // configure.
    std::unique_ptr<KvMeas::DeviceConfig> cfg(dev->currentConfig()->clone());
    auto *adc = dynamic_cast<KvMeas::DevAdcStdSeq32Config *>(cfg.get());
    // False for a device whose configuration is not this ADC type or has no ADC information.
    if (!adc || !adc->adcInfo())
        return false;
    // Every channel is set, so those not in the list are turned off; listed numbers outside the
    // channel range have no effect.
    for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch)
        adc->adcSetChEnabled(ch, channels.contains(ch));
    // Zero or a negative frequency selects the ADC's highest.
    adc->adcSetFreq(adcFreq > 0 ? adcFreq : adc->adcInfo()->adcFreqMax());
    adc->adcSetUseMaxChFreq(true);
    return dev->configure(cfg.get()).isSuccess();
}

AdcBlockReceivePlugin *App::blockPlugin()
{
    // Null when no plugin has that name or the plugin is of another class; setBlockTime uses it
    // unchecked.
    return qobject_cast<AdcBlockReceivePlugin *>(
        Environment::instance()->plugin(AdcBlockReceivePlugin::typePluginName()));
}

void App::setBlockTime(double blockMs, double intervalMs)
{
    blockPlugin()->setBlockTime(blockMs, intervalMs);
}

QTableWidget *App::panel() const
{
    return Environment::instance()->chSignalParamsPanel()->table();
}

int App::rows() const
{
    return panel()->rowCount();
}

int App::column(const QString &header) const
{
    // The first column whose header text matches exactly; −1 when none does.
    for (int c = 0; c < panel()->columnCount(); ++c) {
        const QTableWidgetItem *h = panel()->horizontalHeaderItem(c);
        if (h && h->text() == header)
            return c;
    }
    return -1;
}

QString App::cell(int row, const QString &header) const
{
    const int col = column(header);
    const QTableWidgetItem *item = col >= 0 ? panel()->item(row, col) : nullptr;
    return item ? item->text() : QString();
}

double App::value(int row, const QString &header) const
{
    bool ok = false;
    // Parsed in the default locale, so tests that set the C locale read a decimal point.
    const double v = QLocale().toDouble(cell(row, header), &ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

bool App::waitForValues(int rowCnt, const QStringList &headers, int timeoutMs)
{
    // Rows 0 to rowCnt − 1.
    return waitForRows(0, rowCnt, headers, timeoutMs);
}

bool App::waitForRow(int row, const QStringList &headers, int timeoutMs)
{
    return waitForRows(row, row + 1, headers, timeoutMs);
}

bool App::waitForRows(int first, int end, const QStringList &headers, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The row count is checked first; then every cell of rows first to end − 1 under each
        // header must parse.
        bool all = rows() >= end;
        for (int r = first; all && r < end; ++r) {
            for (const QString &h : headers) {
                if (std::isnan(value(r, h))) {
                    all = false;
                    break;
                }
            }
        }
        if (all)
            return true;
        // The cells are checked once more after the deadline passes, before giving up.
        if (clock.elapsed() > timeoutMs)
            return false;
        // qWait processes events while polling every 20 ms, which lets the panel fill in.
        QTest::qWait(20);
    }
}

Plot *App::timePlot() const
{
    auto *p = qobject_cast<BlockTimeGraphPlugin *>(
        Environment::instance()->plugin(BlockTimeGraphPlugin::typePluginName()));
    return p ? p->plot() : nullptr;
}

Plot *App::spectrumPlot() const
{
    auto *p = qobject_cast<SpectrumGraphPlugin *>(
        Environment::instance()->plugin(SpectrumGraphPlugin::typePluginName()));
    return p ? p->plot() : nullptr;
}

QString App::graphMismatch(Plot *plot, int g) const
{
    const QList<QSharedPointer<DataBlock> > blocks = blockPlugin()->lastDataBlocks();
    // value(g) gives a null block when there are fewer than g + 1 blocks.
    const QSharedPointer<DataBlock> block = blocks.value(g);
    if (!block || g >= plot->graphCount())
        return QStringLiteral("no block or no graph");
    // The points a graph of all the block's samples or bins would have.
    QVector<QCPGraphData> all;
    // Time keys are (timeShift + i·dt)·1000, e.g. timeShift 0, dt 0.00001, i 3 gives 0.03.
    if (plot == timePlot()) {
        const QVector<double> v = block->values();
        for (int i = 0; i < v.size(); ++i)
            all.append(QCPGraphData((block->channel()->timeShift() + i * block->dt()) * 1000.0, v[i]));
    } else {
        const auto spectrum = block->parameter(SpectrumPlugin::param_spectrum()).value<QSharedPointer<QVector<double> > >();
        const double df = block->parameter(SpectrumPlugin::param_df()).toDouble();
        // Spectrum values are decibels against rangeMaxVal/√2: a bin equal to it gives 0 dB, one
        // tenth of it −20 dB.
        const double ref = block->channel()->rangeMaxVal() / std::sqrt(2.0);
        for (int i = 0; spectrum && i < spectrum->size(); ++i) {
            // Bins of zero or less are left out, since their logarithm is undefined.
            if (spectrum->at(i) > 0)
                all.append(QCPGraphData(i * df, 20 * std::log10(spectrum->at(i) / ref)));
        }
    }
    if (all.isEmpty())
        return QStringLiteral("nothing to draw");
    const QSharedPointer<QCPGraphDataContainer> data = plot->graph(g)->data();
    const int columns = plot->xAxis->axisRect()->width();
    // The graph may hold at most two points per pixel column plus four, and never more than the
    // full series: for a 500-pixel axis and 5000 samples, at most 1004 points.
    if (data->isEmpty() || data->size() > qMin(all.size(), 2 * columns + 4))
        return QString("%1 points for %2 columns").arg(data->size()).arg(columns);
    // A relative tolerance for larger values and an absolute one, 1e-9, for values up to 1 in
    // size.
    auto same = [](double a, double b) { return qAbs(a - b) <= 1e-9 * qMax(1.0, qAbs(a)); };
    // The drawn points must start and end at the full series' first and last keys.
    if (!same(data->constBegin()->key, all.first().key) || !same((data->constEnd() - 1)->key, all.last().key))
        return QString("keys %1 to %2").arg(data->constBegin()->key).arg((data->constEnd() - 1)->key);
    // Thinning must keep the lowest and highest values of the full series.
    double lo = 1e300, hi = -1e300, allLo = 1e300, allHi = -1e300;
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        lo = qMin(lo, it->value);
        hi = qMax(hi, it->value);
    }
    for (const QCPGraphData &p : all) {
        allLo = qMin(allLo, p.value);
        allHi = qMax(allHi, p.value);
    }
    if (!same(lo, allLo) || !same(hi, allHi))
        return QString("values %1 to %2 of %3 to %4").arg(lo).arg(hi).arg(allLo).arg(allHi);
    return QString();
}

void App::start()
{
    action("actionStart")->trigger();
}

void App::stop()
{
    action("actionStop")->trigger();
}

} // namespace E2eRig

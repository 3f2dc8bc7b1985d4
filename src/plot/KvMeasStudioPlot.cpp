#include "KvMeasStudioPlot.h"

#include "DrawTurns.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QVariant>
#include <cmath>

namespace KvMeasStudio {

namespace {
const int redrawIntervalMs = 25;
// A plot that takes long to draw (many channels on a large window) waits
// this many times its last drawing time before it draws again, so that it
// never takes more than a fifteenth of the GUI thread; the rest is bounded,
// so that on a slow build or a busy machine it still refreshes about once a
// second besides the drawing itself.
const int redrawRestFactor = 14;
const qint64 maxRestMs = 1000;
// Graphs per buffered layer: a group is what one step of a redraw draws.
const int graphsPerLayer = 8;
// A window being resized changes the columns at every step; graphs are
// redone once it rests.
const int gridSettleMs = 150;

// A stored bound counts only when it is a finite number; anything else
// keeps the default.
bool readBound(QSettings &set, const QString &name, double *val)
{
    bool ok = false;
    const double v = set.value(name, QVariant()).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *val = v;
    return true;
}
} // namespace

Plot::Plot(QWidget *parent) : QCustomPlot(parent), m_x_dec(5), m_y_dec(5)
{
    m_cfg.x.autoScale = true;
    m_cfg.x.min = xAxis->range().lower;
    m_cfg.x.max = xAxis->range().upper;
    m_cfg.y.autoScale = true;
    m_cfg.y.min = yAxis->range().lower;
    m_cfg.y.max = yAxis->range().upper;

    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &Plot::requestDrawTurn);
    m_gridSettleTimer.setSingleShot(true);
    m_gridSettleTimer.setInterval(gridSettleMs);
    connect(&m_gridSettleTimer, SIGNAL(timeout()), this, SIGNAL(pixelGridChanged()));
    connect(this, SIGNAL(afterReplot()), this, SLOT(onReplotted()));
}

void Plot::loadConfig(QSettings &set, QString key, PlotConfigDialog::Config *def_cfg)
{
    if (def_cfg)
        m_cfg = *def_cfg;
    m_key = key;
    set.beginGroup(m_key);
    set.beginGroup(QStringLiteral("x"));
    loadAxeSettings(set, m_cfg.x);
    set.endGroup();
    set.beginGroup(QStringLiteral("y"));
    loadAxeSettings(set, m_cfg.y);
    set.endGroup();
    set.endGroup();
    updateCfg();
}

void Plot::saveConfig(QSettings &set)
{
    set.beginGroup(m_key);
    set.beginGroup(QStringLiteral("x"));
    saveAxeSettings(set, m_cfg.x);
    set.endGroup();
    set.beginGroup(QStringLiteral("y"));
    saveAxeSettings(set, m_cfg.y);
    set.endGroup();
    set.endGroup();
}

void Plot::setCfgDecimals(int x_dec, int y_dec)
{
    m_x_dec = x_dec;
    m_y_dec = y_dec;
}

void Plot::updateCfg()
{
    applyAxeConfig(xAxis, m_cfg.x);
    applyAxeConfig(yAxis, m_cfg.y);
    replot(QCustomPlot::rpRefreshHint);
}

void Plot::updateAxisAutoScale()
{
    if (m_cfg.x.autoScale)
        xAxis->rescale(false);
    if (m_cfg.y.autoScale)
        yAxis->rescale(false);
}

bool Plot::fitAxis(QCPAxis *axis)
{
    const QCPRange before = axis->range();
    axis->rescale(false);
    const QCPRange after = axis->range();
    const double halfPixel = 0.5 * before.size() / qMax(1, axis->axisRect()->width());
    if (qAbs(after.lower - before.lower) < halfPixel && qAbs(after.upper - before.upper) < halfPixel) {
        axis->setRange(before);
        return false;
    }
    return after != before;
}

QCPLayer *Plot::graphLayer(int i)
{
    const QString name = QStringLiteral("graphs%1").arg(i / graphsPerLayer);
    QCPLayer *l = layer(name);
    if (!l) {
        QCPLayer *below = layer(i < graphsPerLayer ? QStringLiteral("main")
                                                    : QStringLiteral("graphs%1").arg(i / graphsPerLayer - 1));
        addLayer(name, below, QCustomPlot::limAbove);
        l = layer(name);
        l->setMode(QCPLayer::lmBuffered);
    }
    return l;
}

void Plot::requestRelpot()
{
    m_fullRedraw = true;
    scheduleRedraw();
}

void Plot::requestGraphRedraw(QCPGraph *graph)
{
    if (graph && graph->layer())
        m_changedLayers.insert(graph->layer());
    else
        m_fullRedraw = true;
    scheduleRedraw();
}

void Plot::scheduleRedraw()
{
    if (m_updateTimer.isActive() || drawing())
        return;
    qint64 wait = redrawIntervalMs;
    if (m_sinceRedraw.isValid())
        wait = qMax(wait, m_restMs - m_sinceRedraw.elapsed());
    m_updateTimer.start(int(qMin<qint64>(wait, maxRestMs)));
}

bool Plot::drawing() const
{
    return DrawTurns::queued(this) || !m_stagedLayers.isEmpty() || m_presentPending;
}

void Plot::requestDrawTurn()
{
    DrawTurns::request(this, [this]() { return drawStep(); });
}

bool Plot::drawStep()
{
    QElapsedTimer step;
    step.start();
    if (m_presentPending) {
        // The last step puts the finished drawing on screen at once, so that
        // painting is a turn of its own too.
        m_presentPending = false;
        setUpdatesEnabled(true);
        repaint();
        rest(m_stagedCostMs + step.elapsed());
        return false;
    }
    if (!m_stagedLayers.isEmpty()) {
        QCPLayer *group = m_stagedLayers.takeFirst();
        m_changedLayers.remove(group);
        // A resize in between has redrawn everything at once.
        if (!hasInvalidatedPaintBuffers())
            group->replot();
        m_stagedCostMs += step.elapsed();
        m_presentPending = m_stagedLayers.isEmpty();
        return true;
    }
    return beginRedraw();
}

bool Plot::beginRedraw()
{
    QElapsedTimer drawing;
    drawing.start();
    // Rescaling here rather than per block keeps its cost at one pass over
    // the graphs per redraw, whatever the number of channels.
    bool moved = false;
    if (m_cfg.x.autoScale)
        moved = fitAxis(xAxis) || moved;
    if (m_cfg.y.autoScale)
        moved = fitAxis(yAxis) || moved;
    if (m_fullRedraw || moved || m_changedLayers.isEmpty() || hasInvalidatedPaintBuffers()) {
        m_fullRedraw = false;
        m_changedLayers.clear();
        const QList<QCPLayer *> groups = graphLayers();
        if (groups.size() > 1 && !hasInvalidatedPaintBuffers()) {
            startStagedRedraw(groups);
            m_stagedCostMs = drawing.elapsed();
            return true;
        }
        replot(QCustomPlot::rpQueuedRefresh);
        rest(drawing.elapsed());
        // Its painting comes later and is part of its cost.
        m_presentPaintPending = true;
        return false;
    }
    // The axes stay: only the groups with new data are drawn again, one per
    // step in the order they lie, all of them before the picture goes on
    // screen, so that no group waits behind another that keeps changing.
    QList<QCPLayer *> changed;
    for (QCPLayer *group : graphLayers()) {
        if (m_changedLayers.contains(group))
            changed.append(group);
    }
    m_changedLayers.clear();
    if (changed.isEmpty()) {
        rest(drawing.elapsed());
        return false;
    }
    setUpdatesEnabled(false);
    m_stagedLayers = changed;
    m_stagedCostMs = drawing.elapsed();
    return true;
}

QList<QCPLayer *> Plot::graphLayers() const
{
    QList<QCPLayer *> groups;
    for (int i = 0;; ++i) {
        QCPLayer *l = layer(QStringLiteral("graphs%1").arg(i));
        if (!l)
            return groups;
        groups.append(l);
    }
}

void Plot::startStagedRedraw(const QList<QCPLayer *> &layers)
{
    // What is on screen stays there until the last group is drawn.
    setUpdatesEnabled(false);
    for (QCPLayer *l : layers)
        l->setVisible(false);
    replot(QCustomPlot::rpQueuedRefresh);
    for (QCPLayer *l : layers)
        l->setVisible(true);
    m_stagedLayers = layers;
}

void Plot::rest(qint64 costMs)
{
    m_restMs = qMin(costMs * redrawRestFactor, maxRestMs);
    m_presentPaintPending = false;
    m_sinceRedraw.start();
    if (m_fullRedraw || !m_changedLayers.isEmpty())
        scheduleRedraw();
}

void Plot::paintEvent(QPaintEvent *event)
{
    QElapsedTimer painting;
    painting.start();
    QCustomPlot::paintEvent(event);
    // Only the painting that puts a redraw on screen is part of its cost:
    // other paints (exposes, grabs) do not push the next redraw back, or a
    // window painted often would hardly ever show new data.
    if (!m_presentPaintPending)
        return;
    m_presentPaintPending = false;
    m_restMs = qMin(m_restMs + painting.elapsed() * redrawRestFactor, maxRestMs);
    // A redraw already waiting rests for that too.
    if (m_updateTimer.isActive() && !drawing()) {
        const qint64 wait = qMax<qint64>(m_updateTimer.remainingTime(), m_restMs - m_sinceRedraw.elapsed());
        m_updateTimer.start(int(qMin<qint64>(wait, maxRestMs)));
    }
}

void Plot::onReplotted()
{
    const QCPRange range = xAxis->range();
    const int pixels = qRound(xAxis->axisRect()->width() * devicePixelRatioF());
    const PixelColumns::Grid grid = PixelColumns::gridOf(range.lower, range.upper, pixels, m_cfg.x.autoScale);
    if (grid == m_columns.get())
        return;
    m_columns.set(grid);
    m_gridSettleTimer.start();
}

void Plot::mouseDoubleClickEvent(QMouseEvent *event)
{
    QCustomPlot::mouseDoubleClickEvent(event);
    PlotConfigDialog dlg(this, m_cfg, m_x_dec, m_y_dec);
    if (dlg.exec() == QDialog::Accepted) {
        m_cfg = dlg.config();
        updateCfg();
    }
}

void Plot::loadAxeSettings(QSettings &set, PlotConfigDialog::AxeConfig &cfg)
{
    PlotConfigDialog::AxeConfig stored = cfg;
    readBound(set, QStringLiteral("min"), &stored.min);
    readBound(set, QStringLiteral("max"), &stored.max);
    // A range whose ends meet would hide every trace once scaling is fixed:
    // the default range stays instead.
    if (PlotConfigDialog::rangeUsable(stored.min, stored.max)) {
        cfg.min = stored.min;
        cfg.max = stored.max;
    }
    const QVariant autoScale = set.value(QStringLiteral("autoscale"), QVariant());
    if (autoScale.isValid())
        cfg.autoScale = autoScale.toBool();
}

void Plot::saveAxeSettings(QSettings &set, const PlotConfigDialog::AxeConfig &cfg)
{
    set.setValue(QStringLiteral("min"), cfg.min);
    set.setValue(QStringLiteral("max"), cfg.max);
    set.setValue(QStringLiteral("autoscale"), cfg.autoScale);
}

void Plot::applyAxeConfig(QCPAxis *axis, const PlotConfigDialog::AxeConfig &cfg)
{
    if (cfg.autoScale)
        axis->rescale(false);
    else
        axis->setRange(cfg.min, cfg.max);
}

} // namespace KvMeasStudio

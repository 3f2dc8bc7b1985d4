#ifndef KVMEASSTUDIO_PLOT_H
#define KVMEASSTUDIO_PLOT_H

#include <QMetaType>
#include <QSet>
#include <QSharedPointer>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <qcustomplot.h>

#include "PixelColumns.h"
#include "PlotConfigDialog.h"

class QSettings;

// Point maps of the graph plug-ins are built in the block-processing thread
// and travel to the GUI thread inside a block's named results.
Q_DECLARE_METATYPE(QSharedPointer<QCPGraphDataContainer>)

namespace KvMeasStudio {

// The application's plot: per-axis automatic scaling or a fixed range kept in
// a settings group, and redraws coalesced for data that arrives many times a
// second. A double click opens the axis settings dialog.
class Plot : public QCustomPlot {
    Q_OBJECT
public:
    explicit Plot(QWidget *parent = nullptr);

    // def_cfg, when given, replaces the current configuration before the
    // stored keys are read over it.
    void loadConfig(QSettings &set, QString key, PlotConfigDialog::Config *def_cfg = nullptr);
    void saveConfig(QSettings &set);

    void setCfgDecimals(int x_dec, int y_dec);
    bool xAutoScale() const { return m_cfg.x.autoScale; }
    bool yAutoScale() const { return m_cfg.y.autoScale; }
    PlotConfigDialog::Config config() const { return m_cfg; }

    // Applies the configuration and redraws at once.
    void updateCfg();

    // The x axis's pixel columns as last drawn; read from any thread.
    const PixelColumns &pixelColumns() const { return m_columns; }

    // The layer for graph i: graphs are drawn in groups, each group on a
    // buffered layer of its own, so that new data of some channels redraw
    // only their groups while the axes stay.
    QCPLayer *graphLayer(int i);
    // Like requestRelpot(), for a change of one graph's data only.
    void requestGraphRedraw(QCPGraph *graph);

    // How long the plot rests after its last redraw, and in how many ms the
    // redraw asked for is due (-1: none asked for).
    qint64 restMs() const { return m_restMs; }
    int redrawDueInMs() const { return m_updateTimer.isActive() ? m_updateTimer.remainingTime() : -1; }

public slots:
    void updateAxisAutoScale();
    // Any number of requests within the redraw interval cause one redraw,
    // which also rescales the axes in automatic scaling. A plot that is
    // slow to draw rests in proportion before it draws again.
    void requestRelpot();

signals:
    // The pixel columns changed (a resize, other axis settings) and stayed
    // so for a moment: graphs reduced to the old columns may want redoing.
    void pixelGridChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void requestDrawTurn();
    void onReplotted();

private:
    static void loadAxeSettings(QSettings &set, PlotConfigDialog::AxeConfig &cfg);
    static void saveAxeSettings(QSettings &set, const PlotConfigDialog::AxeConfig &cfg);
    static void applyAxeConfig(QCPAxis *axis, const PlotConfigDialog::AxeConfig &cfg);
    // Rescales an axis in automatic scaling to the data; a change of less
    // than half a pixel at both ends is not made. Returns whether it moved.
    static bool fitAxis(QCPAxis *axis);
    void scheduleRedraw();
    // A redraw goes in steps, each in a turn of its own (DrawTurns): the
    // axes and scaling first, then one graph group per step, then the
    // painting on screen; the screen keeps the last picture until then.
    // Returns whether steps remain.
    bool drawStep();
    bool beginRedraw();
    bool drawing() const;
    QList<QCPLayer *> graphLayers() const;
    void startStagedRedraw(const QList<QCPLayer *> &layers);
    void rest(qint64 costMs);

    QString m_key;
    PlotConfigDialog::Config m_cfg;
    QTimer m_updateTimer;
    // Since the end of the last redraw, and how long to rest after it.
    QElapsedTimer m_sinceRedraw;
    qint64 m_restMs = 0;
    // The painting of the last redraw is still to come (and to be counted).
    bool m_presentPaintPending = false;
    // Graph groups with new data; the whole plot when m_fullRedraw.
    QSet<QCPLayer *> m_changedLayers;
    bool m_fullRedraw = true;
    // Groups a staged redraw has still to draw, whether its drawing waits
    // to go on screen, and its cost so far.
    QList<QCPLayer *> m_stagedLayers;
    bool m_presentPending = false;
    qint64 m_stagedCostMs = 0;
    PixelColumns m_columns;
    QTimer m_gridSettleTimer;
    int m_x_dec;
    int m_y_dec;
};

} // namespace KvMeasStudio

#endif

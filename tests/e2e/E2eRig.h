#ifndef E2ERIG_H
#define E2ERIG_H

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class QAction;
class QTableWidget;

namespace KvMeas {
class Device;
}

namespace KvMeasStudio {
class MainWindow;
class DeviceTree;
class Plot;
class AdcBlockReceivePlugin;
} // namespace KvMeasStudio

// Drives the real main window on the simulated modules the way a user does:
// through its actions, the device tree's check boxes, the signal parameters
// panel and the plots. Shared by the end-to-end tests and the data-path
// benchmark.
namespace E2eRig {

// Replaces the simulated bench (every module, handle and fault rule) by the
// one described by the INI text; null or empty text loads the built-in
// default bench. Call it while no window holds devices. The family resolver
// keeps its device objects for the life of the process, and their module
// handles die with the old bench: a later bench must not bring back a
// module under a serial number that an earlier one had.
bool loadBench(const QByteArray &iniText = QByteArray());

// Stand-in module id of the module with that serial number.
int moduleId(const QString &serial);

class App {
public:
    // Builds and shows the main window; its constructor refreshes the
    // device list.
    App();
    ~App();

    KvMeasStudio::MainWindow *window() const { return m_win; }
    QAction *action(const char *objectName) const;
    bool running() const;

    KvMeasStudio::DeviceTree *tree() const;
    QList<QSharedPointer<KvMeas::Device> > listed() const;
    QList<QSharedPointer<KvMeas::Device> > ticked() const;
    // Ticks or unticks every item of the tree, as a user clicking them.
    void tickAll(bool ticked);

    // Enables the given ADC channels (0-based) of a device at the ADC
    // frequency given (0: its highest) shared between them, as the
    // configuration dialog would.
    static bool setChannels(const QSharedPointer<KvMeas::Device> &dev, const QVector<int> &channels,
                            double adcFreq = 0);
    static void setBlockTime(double blockMs, double intervalMs);
    static KvMeasStudio::AdcBlockReceivePlugin *blockPlugin();

    QTableWidget *panel() const;
    int rows() const;
    int column(const QString &header) const;
    QString cell(int row, const QString &header) const;
    // The cell's number; NaN when empty or not a number.
    double value(int row, const QString &header) const;
    // Waits until every row up to rowCnt shows a number under each header.
    bool waitForValues(int rowCnt, const QStringList &headers, int timeoutMs);
    // The same for one row.
    bool waitForRow(int row, const QStringList &headers, int timeoutMs);

    KvMeasStudio::Plot *timePlot() const;
    KvMeasStudio::Plot *spectrumPlot() const;
    // Empty when graph g of the time or the spectrum plot shows channel g's
    // last block as the plot draws it: from its first to its last point
    // (the last non-empty bins of a spectrum), with its lowest and highest
    // value, at most two points per pixel column; else what differs.
    QString graphMismatch(KvMeasStudio::Plot *plot, int g) const;

    // Start and Stop through the window's actions.
    void start();
    void stop();

private:
    bool waitForRows(int first, int end, const QStringList &headers, int timeoutMs);

    KvMeasStudio::MainWindow *m_win;
};

} // namespace E2eRig

#endif

#ifndef KVMEASSTUDIO_PLOTCONFIGDIALOG_H
#define KVMEASSTUDIO_PLOTCONFIGDIALOG_H

#include <QDialog>

namespace Ui {
class GraphConfigDialog;
}

namespace KvMeasStudio {

// Edits the scaling of a plot's two axes: automatic, or a fixed range.
class PlotConfigDialog : public QDialog {
    Q_OBJECT
public:
    struct AxeConfig {
        bool autoScale = true;
        double min = 0;
        double max = 1;
    };

    struct Config {
        AxeConfig x;
        AxeConfig y;
    };

    PlotConfigDialog(QWidget *parent, Config cfg, int x_dec, int y_dec);
    ~PlotConfigDialog() override;

    Config config() const { return m_cfg; }
    // Whether the plot can show the fixed range min..max: false when the
    // ends meet.
    static bool rangeUsable(double min, double max);

public slots:
    void accept() override;

private:
    Ui::GraphConfigDialog *ui;
    Config m_cfg;
};

} // namespace KvMeasStudio

#endif

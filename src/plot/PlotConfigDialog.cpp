/*
 * Fills the axis spin boxes from a copy of the plot's configuration and, on acceptance, checks
 * every axis with a fixed range before writing the entered values back. m_cfg changes only when
 * both axes pass, so config() returns the values passed in as long as the dialog was not accepted.
 */
#include "PlotConfigDialog.h"
#include "ui_PlotConfigDialog.h"

#include <QMessageBox>
#include <qcustomplot.h>

namespace KvMeasStudio {

PlotConfigDialog::PlotConfigDialog(QWidget *parent, Config cfg, int x_dec, int y_dec)
    : QDialog(parent), ui(new Ui::GraphConfigDialog), m_cfg(cfg)
{
    // The widgets exist only after setupUi, so it has to come before any ui-> access.
    ui->setupUi(this);

    ui->XScaleAuto->setChecked(m_cfg.x.autoScale);
    ui->XMin->setValue(m_cfg.x.min);
    ui->XMax->setValue(m_cfg.x.max);
    ui->XMin->setDecimals(x_dec);
    ui->XMax->setDecimals(x_dec);

    ui->YScaleAuto->setChecked(m_cfg.y.autoScale);
    ui->YMin->setValue(m_cfg.y.min);
    ui->YMax->setValue(m_cfg.y.max);
    ui->YMin->setDecimals(y_dec);
    ui->YMax->setDecimals(y_dec);
}

PlotConfigDialog::~PlotConfigDialog()
{
    delete ui;
}

bool PlotConfigDialog::rangeUsable(double min, double max)
{
    // QCustomPlot's own range test: it fails when the two ends are too close together to form a
    // range, for example 5 and 5.
    return QCPRange::validRange(min, max);
}

void PlotConfigDialog::accept()
{
    // A fixed range whose ends meet shows nothing; the bounds of an axis in
    // automatic scaling are not used, so they are left as entered.
    const struct {
        QCheckBox *autoScale;
        QDoubleSpinBox *min;
        QDoubleSpinBox *max;
        QGroupBox *group;
    } axes[] = {{ui->XScaleAuto, ui->XMin, ui->XMax, ui->groupBox},
                {ui->YScaleAuto, ui->YMin, ui->YMax, ui->groupBox_2}};
    for (const auto &axis : axes) {
        // Axes in automatic scaling are not checked, and the first axis that fails stops the loop.
        if (axis.autoScale->isChecked() || rangeUsable(axis.min->value(), axis.max->value()))
            continue;
        QMessageBox::warning(this, tr("Graphic settings"),
                             tr("%1: the minimum value equals the maximum value. "
                                "Enter two different values or turn on autoscale.")
                                 .arg(axis.group->title()));
        axis.max->setFocus();
        // Returning without QDialog::accept keeps the dialog open and leaves m_cfg as it was.
        return;
    }

    m_cfg.x.autoScale = ui->XScaleAuto->isChecked();
    m_cfg.x.min = ui->XMin->value();
    m_cfg.x.max = ui->XMax->value();
    m_cfg.y.autoScale = ui->YScaleAuto->isChecked();
    m_cfg.y.min = ui->YMin->value();
    m_cfg.y.max = ui->YMax->value();
    QDialog::accept();
}

} // namespace KvMeasStudio

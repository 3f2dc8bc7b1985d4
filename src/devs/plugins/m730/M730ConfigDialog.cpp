/*
 * Edits a clone of the module's configuration in channel tables and frequency, sync, reference,
 * pull, DAC, output-word and Blackfin widgets, and hands it to the module only in setConfig, run
 * by Apply and by accept. The constructor fills every widget from the clone and wires change slots
 * only when the module is not running. Channel edits pass through updateCommChState, which locks
 * the pair of a differential channel, and updateAllChState, which sums the channels up in the All
 * Channels row; that row's edits flow back to the channels, and m_allUpMutex keeps the two
 * directions from calling each other.
 */
#include "M730ConfigDialog.h"
#include "ui_M730ConfigDialog.h"

#include "AppSettings.h"
#include "BlackfinFirmwareSelection.h"
#include "ComboBoxNoWheel.h"
#include "M730DoutPinStatesDialog.h"
#include "QLedIndicator.h"
#include "SpinBoxNoWheel.h"
#include "devs/DeviceTypeInfo.h"
#include "ifaces/in/DevAdcInfo.h"
#include "ifaces/out/DevOutInfo.h"
#include "m730.h"
#include "m730Config.h"
#include "m730Info.h"
#include "modules/P730/P730TypeInfo.h"
#include "modules/R36/R36TypeInfo.h"
#include "out/OutSignalConfigCtl.h"
#include "units/Units.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionFrame>

using KvMeas::DevAdcStdSeq32Config;

namespace {

// Settings group and keys: the three frequency units are read in the constructor and written in
// setConfig, the window size written in the destructor.
const char *const settingsGroup = "M730CfgDialog";
const char *const keyAdcFreqUnit = "AdcFreqUnit";
const char *const keyOutFreqUnit = "OutFreqUnit";
const char *const keyExtRefFreqUnit = "extRefFreqUnit";
const char *const keyWidgetSize = "WidgetSize";
// Fallback window size, also used when the stored size is invalid or empty.
const QSize defaultSize(1000, 800);

const char *const cellComboStyle = "QComboBox { padding: 1px 18px 1px 0px; }";
const char *const cellSpinStyle = "* { padding: 1px 18px 1px 0px; }";

// Output lines assumed when the type does not say: every model has 16.
const unsigned defaultDoutLines = 16;
// Averaging range of the per-channel boxes; the minimum, 1, is shown as Off.
const int avgMin = 1;
const int avgMax = 128;
const int optionLedSize = 22;

struct SyncItem {
    const char *text;
    int value;
};

// Texts are only marked for translation here and translated with tr when a box is filled; the
// value is what setConfig writes into the configuration.
const SyncItem m730SyncItems[] = {
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "Internal"), M730_SYNC_INTERNAL},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "From external master"), M730_SYNC_EXTERNAL_MASTER},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "SYN1 Rise"), M730_SYNC_DI_SYN1_RISE},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "SYN2 Rise"), M730_SYNC_DI_SYN2_RISE},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "SYN1 Fall"), M730_SYNC_DI_SYN1_FALL},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "SYN2 Fall"), M730_SYNC_DI_SYN2_FALL},
};

// R36 sync sources; the threshold items below are offered for the start mode only.
const SyncItem r36SyncItems[] = {
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "Internal"), M730_SYNC_INTERNAL},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "TRIG Rise"), R36_SYNC_TRIG_RISE},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "INT Rise"), R36_SYNC_INT_RISE},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "TRIG Fall"), R36_SYNC_TRIG_FALL},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "INT Fall"), R36_SYNC_INT_FALL},
};

const SyncItem r36ThresholdItems[] = {
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "ADC Threshold Cross up"), R36_SYNC_ADC_EDGE_RISE},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "ADC Threshold Cross down"), R36_SYNC_ADC_EDGE_FALL},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "Above ADC Threshold"), R36_SYNC_ADC_ABOVE_LEVEL},
    {QT_TRANSLATE_NOOP("M730ConfigDialog", "Below ADC Threshold "), R36_SYNC_ADC_BELOW_LEVEL},
};

// Data of the current item; -1 when nothing is selected.
int currentDataOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

bool isTicked(const QTableWidgetItem *item)
{
    return item->checkState() == Qt::Checked;
}

bool isUsable(const QTableWidgetItem *item)
{
    // A cleared enabled flag marks a channel locked as a differential pair or shown for a running
    // module.
    return item->flags() & Qt::ItemIsEnabled;
}

// A read-only field at least as wide as its text: what the module reports
// is never cut, however long the labels beside it are.
void fitToText(QLineEdit *edit)
{
    const QFontMetrics fm = edit->fontMetrics();
    const QMargins tm = edit->textMargins();
    // The line edit's own inner margin, 2 pixels on each side.
    const int textWidth = fm.horizontalAdvance(edit->text()) + tm.left() + tm.right() + 4;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    // Lets the style add its frame and padding around the text's size, so the width fits under any
    // style.
    opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
    const QSize need =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(textWidth, fm.height()), edit);
    // Only ever widens: a larger minimum set elsewhere stays.
    edit->setMinimumWidth(qMax(edit->minimumWidth(), need.width()));
}

} // namespace

// The clone must exist before any fill reads it, and slots are connected only after every widget
// holds its loaded value.
M730ConfigDialog::M730ConfigDialog(QWidget *parent, QSharedPointer<KvMeas::m730> device)
    : QDialog(parent), ui(new Ui::M730ConfigDialog), m_dev(device)
{
    // Fixed for the dialog's life: a running module is only shown.
    const bool change_enabled = !m_dev->adcIsRunning();

    ui->setupUi(this);
    // The form's title plus the module's full description.
    setWindowTitle(windowTitle() + QStringLiteral(". ") + m_dev->devStrFull());
    fillDevInfo();

    const KvMeas::DeviceTypeInfo *type = m_dev->devTypeInfo();
    const KvMeas::DevAdcInfo *adcInfo = type ? type->adc() : nullptr;
    // Bounded by the configuration's channel count; with no ADC info the table gets no channel
    // rows.
    const int chCnt = qBound(0, adcInfo ? adcInfo->adcChannelsCnt() : 0, int(DevAdcStdSeq32Config::adc_channels_cnt));
    const KvMeas::m730Config *cur = m_dev->devspecConfig();
    // The dialog edits this copy, a fresh default when the module has none; the module sees it
    // only through configure in setConfig.
    m_cfg.reset(cur ? static_cast<KvMeas::m730Config *>(cur->clone()) : new KvMeas::m730Config());

    // The R36 averages in the module's own way: its table has no "Average" column.
    if (isModel(KvMeas::R36TypeInfo::name()))
        ui->chTable->removeColumn(3);
    ui->chTable->setRowCount(chCnt);
    for (int ch = 0; ch < chCnt; ++ch) {
        ChUi chUi;
        fillChUi(ui->chTable, ch, &chUi, tr("Channel %1").arg(ch + 1), change_enabled);
        // Values are set before any slot is connected, so filling triggers no pair or summary
        // updates.
        chUi.chItem->setCheckState(m_cfg->adcChEnabled(ch) ? Qt::Checked : Qt::Unchecked);
        setComboBoxItemByData(chUi.mode, m_cfg->adcChMode(ch));
        setComboBoxItemByData(chUi.range, m_cfg->adcChRangeNum(ch));
        chUi.avg->setValue(m_cfg->adcChAvg(ch));
        m_chUis.append(chUi);
    }

    // Same column count as the channel table, so on an R36 the All Channels row lacks Average too.
    ui->allChTable->setRowCount(1);
    ui->allChTable->setColumnCount(ui->chTable->columnCount());
    fillChUi(ui->allChTable, 0, &m_allChUi, tr("All Channels"), change_enabled);

    // Mode and range columns take their combos' width; then all columns are fixed.
    ui->chTable->resizeColumnToContents(1);
    ui->chTable->resizeColumnToContents(2);
    ui->chTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Copies the widths so both tables' columns line up.
    for (int col = 0; col < ui->allChTable->columnCount(); ++col)
        ui->allChTable->setColumnWidth(col, ui->chTable->columnWidth(col));
    // The fixed columns never get cut, whatever the window's width.
    const QAbstractItemView *chView = ui->chTable;
    // Minimum width: both frames, the vertical scroll bar, and each column at the larger of its
    // set width and its contents' hint, the last column counted at the header's default size.
    int tableWidth = 2 * ui->chTable->frameWidth() + ui->chTable->verticalScrollBar()->sizeHint().width();
    const int lastCol = ui->chTable->columnCount() - 1;
    for (int col = 0; col <= lastCol; ++col) {
        const int set = col == lastCol ? ui->chTable->horizontalHeader()->defaultSectionSize()
                                       : ui->chTable->columnWidth(col);
        tableWidth += qMax(set, chView->sizeHintForColumn(col));
    }
    ui->chTable->setMinimumWidth(qMax(ui->chTable->minimumWidth(), tableWidth));

    ui->adcFreq->setValue(m_cfg->adcFreq());
    ui->chFreq->setValue(m_cfg->adcChFreq());
    ui->useMaxChFreqBox->setChecked(m_cfg->adcUseMaxChFreq());
    ui->chFreq->setEnabled(!m_cfg->adcUseMaxChFreq());
    connect(ui->useMaxChFreqBox, SIGNAL(stateChanged(int)), this, SLOT(adcMaxInChFreqChanged(int)));
    ui->adcFreq->setReadOnly(!change_enabled);
    ui->chFreq->setReadOnly(!change_enabled);
    ui->useMaxChFreqBox->setEnabled(change_enabled);

    {
        KvMeas::AppSettings set;
        set.beginGroup(QLatin1String(settingsGroup));
        ui->adcFreq->loadUnitSettings(set, QLatin1String(keyAdcFreqUnit));
        ui->outFreq->loadUnitSettings(set, QLatin1String(keyOutFreqUnit));
        ui->refFreqExt->loadUnitSettings(set, QLatin1String(keyExtRefFreqUnit));
        QSize size = set.value(QLatin1String(keyWidgetSize), defaultSize).toSize();
        // A missing or damaged value falls back to 1000 by 800.
        if (!size.isValid() || size.isEmpty())
            size = defaultSize;
        // The stored size may come from another, larger screen, or from a
        // damaged store, and even the default is taller than a laptop's
        // screen: never more than the screen offers.
        if (const QScreen *screen = dialogScreen())
            size = size.boundedTo(screen->availableSize());
        resize(size);
    }

    // The channel frequency always shows the ADC frequency's unit.
    ui->chFreq->setUnitMultCoef(ui->adcFreq->unitMultCoef());
    // Only an editable dialog follows later unit changes, and the channel frequency's own unit
    // selector is then locked.
    if (change_enabled) {
        ui->chFreq->setUnitReadOnly(true);
        connect(ui->adcFreq, SIGNAL(unitChanged(int)), ui->chFreq, SLOT(setUnitMultCoef(int)));
    }

    // Items depend on the model; a stored mode not in the list selects the first item, Internal,
    // e.g. an R36 threshold mode read into the frequency box.
    fillSyncBox(ui->syncFreqModeBox, m_cfg->freqMode());
    fillSyncBox(ui->syncStartModeBox, m_cfg->startMode());
    ui->syncFreqModeBox->setEnabled(change_enabled);
    ui->syncStartModeBox->setEnabled(change_enabled);
    fillRefFreqBox();
    ui->refFreqIntBox->setEnabled(change_enabled);
    ui->refFreqExt->setReadOnly(!change_enabled);
    ui->refFreqExt->setValue(m_cfg->refFreqExternal());
    fillPullBoxes(change_enabled);
    fillDac(change_enabled);
    fillDout(change_enabled);
    fillBlackfin(change_enabled);

    // Apply and OK stay off for a running module, so nothing can be written; Cancel stays usable.
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(change_enabled);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(change_enabled);
    // Apply writes without closing the dialog.
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), SIGNAL(clicked()), this, SLOT(setConfig()));
    connect(ui->buttonBox->button(QDialogButtonBox::Cancel), SIGNAL(clicked()), this, SLOT(reject()));

    if (change_enabled) {
        for (int ch = 0; ch < m_chUis.size(); ++ch) {
            if (ch < DevAdcStdSeq32Config::adc_diff_channels_cnt)
                updateCommChState(ch);
            connect(m_chUis[ch].mode, SIGNAL(currentIndexChanged(int)), this, SLOT(chModeChanged()));
            connect(m_chUis[ch].range, SIGNAL(currentIndexChanged(int)), this, SLOT(chRangeChanged()));
            connect(m_chUis[ch].avg, SIGNAL(valueChanged(int)), this, SLOT(chAvgChanged()));
        }
        // Connected before setMaxAdcFreq on the same signal, so Qt runs it first: a pair unticked
        // by the change is already left out when the limit is computed.
        connect(ui->chTable, SIGNAL(cellChanged(int,int)), this, SLOT(cellDataChanged(int,int)));
        // Averaging, ticks, the reference and the frequency mode all change the highest ADC
        // frequency.
        for (const ChUi &chUi : qAsConst(m_chUis))
            connect(chUi.avg, SIGNAL(valueChanged(int)), this, SLOT(setMaxAdcFreq()));
        connect(ui->chTable, SIGNAL(cellChanged(int,int)), this, SLOT(setMaxAdcFreq()));
        connect(ui->refFreqIntBox, SIGNAL(currentIndexChanged(int)), this, SLOT(setMaxAdcFreq()));
        connect(ui->refFreqExt, SIGNAL(valueChanged(double)), this, SLOT(setMaxAdcFreq()));
        connect(ui->adcFreq, SIGNAL(valueChanged(double)), this, SLOT(setMaxAdcChFreq()));
        connect(ui->syncFreqModeBox, SIGNAL(currentIndexChanged(int)), this, SLOT(updateRefFreqElems()));
        connect(ui->syncFreqModeBox, SIGNAL(currentIndexChanged(int)), this, SLOT(setMaxAdcFreq()));
        // Sets the limits once from the loaded values.
        setMaxAdcFreq();
        connect(ui->allChTable, SIGNAL(cellChanged(int,int)), this, SLOT(allChEnChanged(int,int)));
        connect(m_allChUi.mode, SIGNAL(currentIndexChanged(int)), this, SLOT(allChModeChanged()));
        connect(m_allChUi.range, SIGNAL(currentIndexChanged(int)), this, SLOT(allChRangeChanged()));
        connect(m_allChUi.avg, SIGNAL(valueChanged(int)), this, SLOT(allChAvgChanged(int)));
        connect(ui->doutPinsButton, SIGNAL(clicked()), this, SLOT(doutPinsConfigure()));
    }

    // Run for read-only dialogs too, so they show the right reference field and the summary row.
    updateRefFreqElems();
    updateAllChState();
    fillAdcSyncStart();
    fitLeftColumn();
    // Polishing and later layout changes alter what the column needs.
    ui->leftColumnWidget->installEventFilter(this);
    // While the column scrolls, the wheel scrolls it rather than changing
    // whatever box happens to be under the pointer.
    const QList<QWidget *> columnWidgets = ui->leftColumnWidget->findChildren<QWidget *>();
    for (QWidget *w : columnWidgets) {
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) {
            // StrongFocus takes wheel focus away from the boxes; the filter then routes their
            // wheel turns to the scroll bar.
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(this);
        }
    }
}

bool M730ConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The column asks for a new layout after polishing or size changes; refitting keeps the scroll
    // area's minimum in step.
    if (watched == ui->leftColumnWidget && event->type() == QEvent::LayoutRequest) {
        fitLeftColumn();
    } else if (event->type() == QEvent::Wheel) {
        QScrollBar *bar = ui->leftScroll->verticalScrollBar();
        auto *box = qobject_cast<QWidget *>(watched);
        // A focused box keeps the wheel, so a box the user clicked still steps its values; without
        // a visible scroll bar the event goes on as usual.
        if (box && !box->hasFocus() && bar->isVisible()) {
            QCoreApplication::sendEvent(bar, event);
            // Consumed, so the box does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

const QScreen *M730ConfigDialog::dialogScreen() const
{
    // May be null when the application has no screen; callers then skip the screen bound.
    return parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
}

// The left column is shown whole where the screen is tall enough, and
// scrolls up and down on a lower one; it never scrolls sideways.
void M730ConfigDialog::fitLeftColumn()
{
    QScrollArea *area = ui->leftScroll;
    QWidget *column = ui->leftColumnWidget;
    column->ensurePolished();
    const int frame = 2 * area->frameWidth();
    // Width: the column's size hint, room for the vertical scroll bar and both frames, so the
    // scroll bar never hides part of the column.
    area->setMinimumWidth(column->sizeHint().width() + area->verticalScrollBar()->sizeHint().width() + frame);
    int height = column->minimumSizeHint().height() + frame;
    if (const QScreen *screen = dialogScreen()) {
        const QMargins margins = layout()->contentsMargins();
        const int around = margins.top() + margins.bottom() + layout()->spacing()
            + ui->buttonBox->sizeHint().height() + style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Height: the column's minimum, cut to the screen's available height less the dialog's
        // margins, spacing, button row and a title bar.
        height = qMin(height, screen->availableSize().height() - around);
    }
    // Never negative, even on a very small screen.
    area->setMinimumHeight(qMax(0, height));
}

M730ConfigDialog::~M730ConfigDialog()
{
    KvMeas::AppSettings set;
    set.beginGroup(QLatin1String(settingsGroup));
    // Stored at every close, accepted or not, and read back bounded in the constructor.
    set.setValue(QLatin1String(keyWidgetSize), size());
    delete ui;
}

bool M730ConfigDialog::isModel(const QString &name) const
{
    return m_dev->name() == name;
}

void M730ConfigDialog::fillChUi(QTableWidget *table, int row, ChUi *out, QString name, bool change_enabled)
{
    out->chItem = new QTableWidgetItem(name);
    // A running module's channels can be neither ticked nor unticked.
    if (!change_enabled)
        out->chItem->setFlags(out->chItem->flags() & ~Qt::ItemIsEnabled);

    out->mode = new ComboBoxNoWheel(this);
    // Only rows below the differential channel count offer Diff.; row 0 of the All Channels table
    // always does.
    fillModeBox(out->mode, row < DevAdcStdSeq32Config::adc_diff_channels_cnt);
    out->mode->setEnabled(change_enabled);
    out->mode->setStyleSheet(QLatin1String(cellComboStyle));

    out->range = new ComboBoxNoWheel(this);
    // Ranges of channel 0 serve every channel.
    fillRangeBox(out->range);
    out->range->setEnabled(change_enabled);
    out->range->setStyleSheet(QLatin1String(cellComboStyle));

    out->avg = new SpinBoxNoWheel(this);
    out->avg->setMinimum(avgMin);
    out->avg->setMaximum(avgMax);
    out->avg->setSpecialValueText(tr("Off"));
    out->avg->setReadOnly(!change_enabled);
    out->avg->setStyleSheet(QLatin1String(cellSpinStyle));

    table->setItem(row, 0, out->chItem);
    table->setCellWidget(row, 1, out->mode);
    table->setCellWidget(row, 2, out->range);
    // Without an "Average" column the box stays with the dialog, hidden,
    // and carries the channel's averaging through apply unchanged.
    if (table->columnCount() > 3)
        table->setCellWidget(row, 3, out->avg);
    else
        out->avg->hide();
}

// Item data are the configuration's mode values; Comm. mode always comes first, so it is the
// fallback.
void M730ConfigDialog::fillModeBox(QComboBox *box, bool withDiff)
{
    box->addItem(tr("Comm. mode"), DevAdcStdSeq32Config::AdcChModeComm);
    if (withDiff)
        box->addItem(tr("Diff."), DevAdcStdSeq32Config::AdcChModeDiff);
    box->addItem(tr("Zero"), DevAdcStdSeq32Config::AdcChModeZero);
}

void M730ConfigDialog::fillRangeBox(QComboBox *box)
{
    const KvMeas::DeviceTypeInfo *type = m_dev->devTypeInfo();
    if (const KvMeas::DevAdcInfo *adcInfo = type ? type->adc() : nullptr) {
        // Item data is the range's index, which setConfig writes as the range number.
        for (int i = 0; i < adcInfo->adcRangesCnt(0); ++i)
            addRangeItem(box, adcInfo->adcRangeMaxVal(i, 0), unsigned(i));
    }
}

void M730ConfigDialog::addRangeItem(QComboBox *box, double maxVal, unsigned range)
{
    // The maximum is printed with up to six significant digits, e.g. 2.5 as 2.5, followed by the
    // volt unit's name.
    box->addItem(QString(QChar(0x00B1)) + QLatin1Char(' ') + QString::number(maxVal, 'g', 6) + QLatin1Char(' ')
                     + KvMeas::Units::V()->name(),
                 range);
}

void M730ConfigDialog::setComboBoxItemByData(QComboBox *box, int data)
{
    // First item whose data matches; if none does, the first item is chosen, and an empty box
    // keeps nothing selected.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toInt() == data) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(0);
}

void M730ConfigDialog::fillSyncBox(QComboBox *box, int value)
{
    // tr runs at fill time, so items take the language in force when the dialog is built.
    auto add = [box](const SyncItem &item) { box->addItem(tr(item.text), item.value); };
    if (isModel(KvMeas::R36TypeInfo::name())) {
        for (const SyncItem &item : r36SyncItems)
            add(item);
        if (box == ui->syncStartModeBox) {
            for (const SyncItem &item : r36ThresholdItems)
                add(item);
        }
    } else {
        for (const SyncItem &item : m730SyncItems)
            add(item);
    }
    setComboBoxItemByData(box, value);
}

void M730ConfigDialog::fillRefFreqBox()
{
    const QString mhz = QLatin1Char(' ') + KvMeas::Units::MHz()->name();
    if (isModel(KvMeas::R36TypeInfo::name())) {
        ui->refFreqIntBox->addItem(QStringLiteral("48.0") + mhz, int(R36_REF_FREQ_48000KHZ));
    } else {
        ui->refFreqIntBox->addItem(QStringLiteral("2.0") + mhz, int(M730_REF_FREQ_2000KHZ));
        ui->refFreqIntBox->addItem(QStringLiteral("1.5") + mhz, int(M730_REF_FREQ_1500KHZ));
    }
    // Item data is written back in setConfig; a stored value the model lacks selects the first
    // item.
    setComboBoxItemByData(ui->refFreqIntBox, m_cfg->refFreqInternal());
}

void M730ConfigDialog::fillDevInfo()
{
    ui->serialEdit->setText(m_dev->serial());
    const KvMeas::m730Info *info = m_dev->devspecInfo();
    if (info) {
        ui->pldaVerEdit->setText(info->pldaVerStr());
        ui->fpgaVerEdit->setText(info->fpgaVerStr());
    }
    // The ARM version row is hidden when the module reports no MCU or no info at all.
    if (info && info->mcuPresent()) {
        ui->armVerEdit->setText(info->mcuVerStr());
    } else {
        ui->armVerLabel->hide();
        ui->armVerEdit->hide();
    }
    // Fitted after the texts are set, since the width follows the text.
    for (QLineEdit *edit : {ui->serialEdit, ui->pldaVerEdit, ui->fpgaVerEdit, ui->armVerEdit})
        fitToText(edit);
    // Without module info every option shows off.
    addOption(tr("DAC"), info && info->dacPresent());
    addOption(tr("Galvanic decoupling"), info && info->galPresent());
    addOption(tr("BlackFin"), info && info->bfPresent());
    addOption(tr("Ethernet"), info && info->ethPresent());
    addOption(tr("Industrial"), info && info->industrial());
}

void M730ConfigDialog::addOption(QString text, bool on)
{
    auto *led = new QLedIndicator(this, optionLedSize);
    led->setChecked(on);
    // Shows a feature of the module: not for the user to toggle.
    led->setEnabled(false);
    ui->optionsLayout->addRow(text, led);
}

QList<M730ConfigDialog::PullBox> M730ConfigDialog::pullBoxes() const
{
    // Each box with the configuration bit it stands for; the same list serves both filling and
    // pullupsWord.
    return {{ui->pullDiLBox, M730_PULLUPS_DI_L},          {ui->pullDiHBox, M730_PULLUPS_DI_H},
            {ui->pullConvInBox, M730_PULLDOWN_CONV_IN},   {ui->pullStartInBox, M730_PULLDOWN_START_IN},
            {ui->pullDiSyn1Box, M730_PULLUPS_DI_SYN1},    {ui->pullDiSyn2Box, M730_PULLUPS_DI_SYN2}};
}

void M730ConfigDialog::fillPullBoxes(bool change_enabled)
{
    if (isModel(KvMeas::R36TypeInfo::name())) {
        // The R36 drives its sync lines instead: the same bits set their output modes.
        ui->pullGroup->setTitle(QStringLiteral("SYNC output"));
        ui->pullDiSyn1Box->setText(QStringLiteral("TRIG ouput"));
        ui->pullDiSyn2Box->setText(QStringLiteral("INT ouput"));
        ui->pullConvInBox->setText(QStringLiteral("TRIG_START_OUT"));
        ui->pullStartInBox->setText(QStringLiteral("INT_START_ OUT"));
    }
    // Only the P730 has pull-ups on its digital inputs; elsewhere the two
    // boxes stay hidden and unticked, so their bits are written clear.
    const bool diPullups = isModel(KvMeas::P730TypeInfo::name());
    ui->pullDiLBox->setVisible(diPullups);
    ui->pullDiHBox->setVisible(diPullups);
    const unsigned word = m_cfg->pullups();
    for (const PullBox &pb : pullBoxes()) {
        const bool shown = diPullups || (pb.box != ui->pullDiLBox && pb.box != ui->pullDiHBox);
        // A shown box ticks when its bit is set, e.g. a word holding only M730_PULLDOWN_CONV_IN
        // ticks only the conversion-input box.
        pb.box->setChecked(shown && (word & pb.bit));
        pb.box->setEnabled(change_enabled);
    }
}

unsigned M730ConfigDialog::pullupsWord() const
{
    unsigned word = 0;
    // ORs the bits of ticked boxes, e.g. conversion input and SYN1 ticked give
    // M730_PULLDOWN_CONV_IN | M730_PULLUPS_DI_SYN1.
    for (const PullBox &pb : pullBoxes()) {
        if (pb.box->isChecked())
            word |= pb.bit;
    }
    return word;
}

void M730ConfigDialog::fillDac(bool change_enabled)
{
    const KvMeas::m730Info *info = m_dev->devspecInfo();
    const bool dac = info && info->dacPresent();
    ui->outFreq->setValue(m_cfg->outSyncGenFreq());
    // Editable only when the module has a DAC and allows a custom output frequency; otherwise
    // disabled outright, running or not.
    if (dac && m_dev->supportCustomOutFreq())
        ui->outFreq->setReadOnly(!change_enabled);
    else
        ui->outFreq->setEnabled(false);

    ui->outModeBox->addItem(tr("Cycle"), KvMeas::DevOutSyncConfig::OutSyncRamModeCycle);
    ui->outModeBox->addItem(tr("Stream"), KvMeas::DevOutSyncConfig::OutSyncRamModeStream);
    setComboBoxItemByData(ui->outModeBox, m_cfg->outSyncRamMode());
    ui->outModeBox->setEnabled(dac && change_enabled);

    const KvMeas::DeviceTypeInfo *type = m_dev->devTypeInfo();
    // Owned by the dialog as its parent; the cast pointer shares m_cfg, so its edits go into the
    // configuration setConfig writes.
    new OutSignalConfigCtl(this, m_cfg.staticCast<KvMeas::DevOutSyncConfig>(), type ? type->out() : nullptr,
                           {ui->dacCh1En, ui->dacCh2En}, {ui->dacCh1SigEdit, ui->dacCh2SigEdit}, change_enabled);
}

void M730ConfigDialog::fillDout(bool change_enabled)
{
    ui->doutEnBox->setChecked(m_cfg->doutAsyncEnabled());
    ui->doutEnBox->setEnabled(change_enabled);
    // The field covers the module's output lines only. A stored word with
    // bits beyond them is shown masked and kept whole unless the user
    // changes the field: clamping it would flip every line on apply.
    const KvMeas::DeviceTypeInfo *type = m_dev->devTypeInfo();
    const int lines = type && type->out() ? type->out()->outDigChannelsCnt() : 0;
    // The type's line count when it lies between 1 and 32, otherwise 16.
    const unsigned width = lines > 0 && lines <= 32 ? unsigned(lines) : defaultDoutLines;
    ui->doutValue->setBitsWidth(width);
    // Mask of the shown lines, e.g. width 16 gives 0xFFFF; width 32 is spelled out, since shifting
    // a 32-bit value by 32 is undefined.
    m_doutMask = width >= 32 ? 0xFFFFFFFFu : (quint32(1) << width) - 1;
    // Kept whole, bits beyond the mask included, for setConfig.
    m_doutWord = m_cfg->doutAsyncValue();
    ui->doutValue->setValue(int(m_doutWord & m_doutMask));
    ui->doutValue->setReadOnly(!change_enabled);
    ui->doutPinsButton->setEnabled(change_enabled);
}

void M730ConfigDialog::fillBlackfin(bool change_enabled)
{
    const KvMeas::m730Info *info = m_dev->devspecInfo();
    const bool bf = info && info->bfPresent();
    ui->bfFileEdit->setText(m_cfg->bfFirmwareFilename());
    // Ticked before the selection is bound, so building opens no file dialog.
    if (bf) {
        ui->bfEnBox->setChecked(m_cfg->bfIsEnabled());
    } else {
        ui->bfEnBox->setEnabled(false);
        ui->bfFileEdit->setEnabled(false);
    }
    // Owned by the dialog; bound to the tick box and edit, and editable only when the module has a
    // Blackfin and is not running.
    new BlackfinFirmwareSelection(this, ui->bfEnBox, ui->bfFileEdit, bf && change_enabled);
}

// Left editable while the module runs, as nothing can be applied then.
void M730ConfigDialog::fillAdcSyncStart()
{
    fillModeBox(ui->adcSyncChModeBox, true);
    fillRangeBox(ui->adcSyncChRangeBox);
    // One item per channel row, numbered from 1, with the 0-based index as data.
    for (int ch = 0; ch < m_chUis.size(); ++ch)
        ui->adcSyncChBox->addItem(QString::number(ch + 1), ch);
    // Set by position; a position the box lacks selects its first item.
    auto setIndex = [](QComboBox *box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    };
    // An index past the box's items, such as a channel beyond the last row, selects the first
    // item.
    setIndex(ui->adcSyncChBox, m_cfg->adcSyncChannel());
    setIndex(ui->adcSyncChRangeBox, m_cfg->adcSyncChannelRange());
    setIndex(ui->adcSyncChModeBox, m_cfg->adcSyncChannelMode());
    ui->adcSyncLevel->setValue(m_cfg->adcSyncValue());
}

void M730ConfigDialog::doutPinsConfigure()
{
    const KvMeas::DeviceTypeInfo *type = m_dev->devTypeInfo();
    const int pins = type && type->out() ? type->out()->outDigChannelsCnt() : 0;
    // The pin dialog starts from the field's shown value and the type's line count.
    M730DoutPinStatesDialog dlg(this, quint32(ui->doutValue->value()), pins);
    // Masked like the stored word: a word beyond the lines would be clamped.
    if (dlg.exec() == QDialog::Accepted)
        ui->doutValue->setValue(int(dlg.currentValue() & m_doutMask));
}

void M730ConfigDialog::updateRefFreqElems()
{
    // Internal takes a reference from the fixed list; any other mode, or an empty box, shows the
    // external frequency field instead.
    const bool internal = currentDataOf(ui->syncFreqModeBox) == M730_SYNC_INTERNAL;
    ui->refFreqIntLabel->setVisible(internal);
    ui->refFreqIntBox->setVisible(internal);
    ui->refFreqExtLabel->setVisible(!internal);
    ui->refFreqExt->setVisible(!internal);
}

void M730ConfigDialog::chModeChanged()
{
    for (int ch = 0; ch < m_chUis.size(); ++ch) {
        // Finds the row whose mode box sent the change; only rows below the differential count
        // have pairs to update.
        if (m_chUis[ch].mode == sender()) {
            if (ch < DevAdcStdSeq32Config::adc_diff_channels_cnt)
                updateCommChState(ch);
            break;
        }
    }
    updateAllChState();
}

void M730ConfigDialog::chRangeChanged()
{
    updateAllChState();
}

void M730ConfigDialog::chAvgChanged()
{
    updateAllChState();
}

// A ticked differential channel takes its pair, 16 channels on, as its
// second input: the pair can be neither ticked nor edited meanwhile.
void M730ConfigDialog::updateCommChState(int ch)
{
    const int pair = ch + DevAdcStdSeq32Config::adc_diff_channels_cnt;
    if (ch < 0 || ch >= DevAdcStdSeq32Config::adc_diff_channels_cnt || pair >= m_chUis.size())
        return;
    const ChUi &src = m_chUis[ch];
    const ChUi &dst = m_chUis[pair];
    // The pair is locked only while this channel is both ticked and in Diff. mode; unticking the
    // channel frees the pair again, still unticked.
    const bool usable = !(isTicked(src.chItem) && currentDataOf(src.mode) == DevAdcStdSeq32Config::AdcChModeDiff);
    if (usable) {
        dst.chItem->setFlags(dst.chItem->flags() | Qt::ItemIsEnabled);
    } else {
        dst.chItem->setFlags(dst.chItem->flags() & ~Qt::ItemIsEnabled);
        // Once slots are connected, unticking here emits cellChanged, which refreshes the summary
        // and the frequency limits.
        dst.chItem->setCheckState(Qt::Unchecked);
    }
    dst.mode->setEnabled(usable);
    dst.range->setEnabled(usable);
    dst.avg->setEnabled(usable);
}

void M730ConfigDialog::cellDataChanged(int row, int col)
{
    // Only column 0 holds the tick.
    if (col != 0)
        return;
    if (row < DevAdcStdSeq32Config::adc_diff_channels_cnt)
        updateCommChState(row);
    updateAllChState();
}

void M730ConfigDialog::setMaxAdcFreq()
{
    // Highest averaging among ticked channels, at least 1: e.g. ticked channels averaging 1, 4 and
    // 2 give 4.
    int avg = 1;
    for (const ChUi &chUi : qAsConst(m_chUis)) {
        if (isTicked(chUi.chItem))
            avg = qMax(avg, chUi.avg->value());
    }
    const double refFreq = currentDataOf(ui->syncFreqModeBox) != M730_SYNC_INTERNAL
        ? ui->refFreqExt->value()
        : ui->refFreqIntBox->currentData().toDouble();
    // The limit is the reference over that averaging, e.g. 2000 over 4 gives 500, and never above
    // the type's maximum.
    double max = refFreq / avg;
    const KvMeas::DeviceTypeInfo *type = m_dev->devTypeInfo();
    if (const KvMeas::DevAdcInfo *adcInfo = type ? type->adc() : nullptr)
        max = qMin(max, adcInfo->adcFreqMax());
    ui->adcFreq->setMaximum(max);
    // The channel limit follows from the new ADC limit.
    setMaxAdcChFreq();
}

void M730ConfigDialog::setMaxAdcChFreq()
{
    int ticked = 0;
    for (const ChUi &chUi : qAsConst(m_chUis)) {
        if (isTicked(chUi.chItem))
            ++ticked;
    }
    // With nothing ticked the channel limit keeps its last value, with no division by zero.
    if (ticked == 0)
        return;
    // The ADC frequency is shared by the ticked channels, e.g. 400 with 4 ticked gives 100; with
    // the max box ticked the channel frequency is set to it.
    const double max = ui->adcFreq->value() / ticked;
    ui->chFreq->setMaximum(max);
    if (ui->useMaxChFreqBox->isChecked())
        ui->chFreq->setValue(max);
}

void M730ConfigDialog::adcMaxInChFreqChanged(int state)
{
    ui->chFreq->setEnabled(state != Qt::Checked);
}

void M730ConfigDialog::updateAllChState()
{
    // tryLock fails while an all-row slot, or this method itself, holds the mutex: channel changes
    // made for the all row do not rewrite the row mid-loop, and the row's own signals raised below
    // do not write back to the channels.
    if (m_chUis.isEmpty() || !m_allUpMutex.tryLock())
        return;

    // Channel 0 is the reference; any usable channel that differs makes a field mixed: a partial
    // tick, and -1 for mode, range and averaging.
    const ChUi &ref = m_chUis.first();
    const Qt::CheckState refState = ref.chItem->checkState();
    const int refMode = currentDataOf(ref.mode);
    const int refRange = currentDataOf(ref.range);
    const int refAvg = ref.avg->value();
    Qt::CheckState state = refState;
    int mode = refMode;
    int range = refRange;
    int avg = refAvg;
    for (int ch = 1; ch < m_chUis.size(); ++ch) {
        const ChUi &chUi = m_chUis[ch];
        if (!isUsable(chUi.chItem))
            continue;
        if (chUi.chItem->checkState() != refState)
            state = Qt::PartiallyChecked;
        if (currentDataOf(chUi.mode) != refMode)
            mode = -1;
        if (currentDataOf(chUi.range) != refRange)
            range = -1;
        if (chUi.avg->value() != refAvg)
            avg = -1;
    }

    m_allChUi.chItem->setCheckState(state);
    // Index -1 shows an empty combo for mixed modes.
    if (mode < 0)
        m_allChUi.mode->setCurrentIndex(-1);
    else
        setComboBoxItemByData(m_allChUi.mode, mode);
    if (range < 0)
        m_allChUi.range->setCurrentIndex(-1);
    else
        setComboBoxItemByData(m_allChUi.range, range);
    // A mixed -1 falls below the box's minimum, so the box sits at its minimum and shows its
    // special text.
    m_allChUi.avg->setValue(avg);
    // A blank when the channels differ, "Off" when all average nothing.
    m_allChUi.avg->setSpecialValueText(avg < 0 ? QStringLiteral(" ") : tr("Off"));
    m_allUpMutex.unlock();
}

void M730ConfigDialog::allChEnChanged(int row, int col)
{
    Q_UNUSED(row)
    if (col != 0 || m_allChUi.chItem->checkState() == Qt::PartiallyChecked || !m_allUpMutex.tryLock())
        return;
    const Qt::CheckState state = m_allChUi.chItem->checkState() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    // In channel order: a channel ticked in differential mode locks its pair
    // before the loop reaches it.
    for (const ChUi &chUi : qAsConst(m_chUis)) {
        if (isUsable(chUi.chItem))
            chUi.chItem->setCheckState(state);
    }
    m_allUpMutex.unlock();
    updateAllChState();
}

void M730ConfigDialog::allChModeChanged()
{
    if (!m_allUpMutex.tryLock())
        return;
    // An empty combo, -1, leaves the channels' modes as they are.
    const int mode = currentDataOf(m_allChUi.mode);
    if (mode >= 0) {
        for (const ChUi &chUi : qAsConst(m_chUis)) {
            if (isUsable(chUi.chItem))
                setComboBoxItemByData(chUi.mode, mode);
        }
    }
    m_allUpMutex.unlock();
    // Reapplies the all-row tick to the channels usable after the mode change, as Diff. locks or
    // frees pairs.
    allChEnChanged(0, 0);
    // Also when the tick was partial and left alone above.
    updateAllChState();
}

void M730ConfigDialog::allChRangeChanged()
{
    if (!m_allUpMutex.tryLock())
        return;
    const int range = currentDataOf(m_allChUi.range);
    if (range >= 0) {
        // Every channel row takes the range; an empty combo changes none.
        for (const ChUi &chUi : qAsConst(m_chUis))
            setComboBoxItemByData(chUi.range, range);
    }
    m_allUpMutex.unlock();
    updateAllChState();
}

void M730ConfigDialog::allChAvgChanged(int value)
{
    if (!m_allUpMutex.tryLock())
        return;
    // Every channel row takes the value; while the summary sets a mixed value the guard is held,
    // so that value never arrives here.
    for (const ChUi &chUi : qAsConst(m_chUis))
        chUi.avg->setValue(value);
    m_allUpMutex.unlock();
    updateAllChState();
}

void M730ConfigDialog::accept()
{
    // Closes only when the module took the configuration; on failure the dialog stays open with
    // the user's values.
    if (setConfig().isSuccess())
        QDialog::accept();
}

KvMeas::Error M730ConfigDialog::setConfig()
{
    {
        // Units are saved first, even when configuring then fails.
        KvMeas::AppSettings set;
        set.beginGroup(QLatin1String(settingsGroup));
        ui->adcFreq->saveUnitSettings(set, QLatin1String(keyAdcFreqUnit));
        ui->outFreq->saveUnitSettings(set, QLatin1String(keyOutFreqUnit));
        ui->refFreqExt->saveUnitSettings(set, QLatin1String(keyExtRefFreqUnit));
    }

    for (int ch = 0; ch < m_chUis.size(); ++ch) {
        const ChUi &chUi = m_chUis[ch];
        // Each row's tick, mode, range and averaging go in whether or not the row is locked as a
        // pair.
        m_cfg->adcSetChEnabled(ch, isTicked(chUi.chItem));
        m_cfg->adcSetChMode(ch, DevAdcStdSeq32Config::AdcChMode(currentDataOf(chUi.mode)));
        m_cfg->adcSetChRangeNum(ch, currentDataOf(chUi.range));
        m_cfg->adcSetChAvg(ch, chUi.avg->value());
    }
    m_cfg->adcSetFreq(ui->adcFreq->value());
    m_cfg->adcSetChFreq(ui->chFreq->value());
    m_cfg->adcSetUseMaxChFreq(ui->useMaxChFreqBox->isChecked());
    m_cfg->setFreqMode(t_m730_sync_mode(currentDataOf(ui->syncFreqModeBox)));
    m_cfg->setStartMode(t_m730_sync_mode(currentDataOf(ui->syncStartModeBox)));
    // Channel and range are positions in their boxes; the mode is the item's data.
    m_cfg->setAdcSyncValue(ui->adcSyncChBox->currentIndex(), currentDataOf(ui->adcSyncChModeBox),
                           ui->adcSyncChRangeBox->currentIndex(), ui->adcSyncLevel->value());
    m_cfg->setRefFreqInternal(t_m730_ref_freq(currentDataOf(ui->refFreqIntBox)));
    m_cfg->setRefFreqExternal(ui->refFreqExt->value());
    m_cfg->setOutSyncGenFreq(ui->outFreq->value());
    m_cfg->outSyncSetRamMode(KvMeas::DevOutSyncConfig::OutSyncRamMode(currentDataOf(ui->outModeBox)));
    m_cfg->setPullups(pullupsWord());
    m_cfg->setDoutAsyncEnabled(ui->doutEnBox->isChecked());
    const quint32 dout = quint32(ui->doutValue->value());
    // An unchanged field writes the stored word whole: e.g. stored 0x12345 with mask 0xFFFF shows
    // 0x2345, and 0x12345 is written back unless the field was changed.
    m_cfg->setDoutAsyncValue(dout == (m_doutWord & m_doutMask) ? m_doutWord : dout);
    m_cfg->setBfEnalbed(ui->bfEnBox->isChecked());
    m_cfg->setBfFirmwareFilename(ui->bfFileEdit->text());
    // Lets the configuration work out the frequencies the module will use.
    m_cfg->updateConfig();

    // m_cfg keeps ownership; configure receives its raw pointer.
    const KvMeas::Error err = m_dev->configure(m_cfg.data());
    if (err.isSuccess()) {
        // What is in effect: the configuration bounds the external
        // reference, and the module realises the nearest frequencies it can.
        ui->refFreqExt->setValue(m_cfg->refFreqExternal());
        ui->adcFreq->setValue(m_cfg->adcFreq());
        // Limits first, so the new channel frequency is not clamped by the old maximum.
        setMaxAdcChFreq();
        ui->chFreq->setValue(m_cfg->adcChFreq());
        ui->outFreq->setValue(m_cfg->outSyncGenFreq());
    } else {
        // The text comes from the module API: shown as it stands.
        QMessageBox box(QMessageBox::Critical, tr("ADC configuration error"), err.msg(), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    // Returned so accept can tell whether to close.
    return err;
}

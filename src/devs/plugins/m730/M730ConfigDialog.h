#ifndef M730CONFIGDIALOG_H
#define M730CONFIGDIALOG_H

#include "Error.h"

#include <QDialog>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

class QCheckBox;
class QComboBox;
class QScreen;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class M730ConfigDialog;
}

namespace KvMeas {
class m730;
class m730Config;
} // namespace KvMeas

// The configuration of one module of the family: edits a clone of the
// module's configuration and hands it to the module on Apply or OK. Editing
// is allowed only when the module's ADC was not running as the dialog opened.
class M730ConfigDialog : public QDialog {
    Q_OBJECT
public:
    M730ConfigDialog(QWidget *parent, QSharedPointer<KvMeas::m730> device);
    ~M730ConfigDialog() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void accept() override;
    KvMeas::Error setConfig();
    void updateRefFreqElems();
    void doutPinsConfigure();
    void addOption(QString text, bool on);

    void chModeChanged();
    void chRangeChanged();
    void chAvgChanged();
    void updateCommChState(int ch);
    void cellDataChanged(int row, int col);
    void setMaxAdcFreq();
    void setMaxAdcChFreq();
    void adcMaxInChFreqChanged(int state);
    void allChEnChanged(int row, int col);
    void allChModeChanged();
    void allChRangeChanged();
    void allChAvgChanged(int value);

private:
    // The widgets of one row of the channel table.
    struct ChUi {
        QTableWidgetItem *chItem = nullptr;
        QComboBox *mode = nullptr;
        QComboBox *range = nullptr;
        QSpinBox *avg = nullptr;
    };

    void updateAllChState();
    void fillChUi(QTableWidget *table, int row, ChUi *out, QString name, bool change_enabled);
    void addRangeItem(QComboBox *box, double maxVal, unsigned range);
    static void setComboBoxItemByData(QComboBox *box, int data);
    void fillSyncBox(QComboBox *box, int value);
    void fillRefFreqBox();
    void fillDevInfo();
    void fillPullBoxes(bool change_enabled);
    void fillDac(bool change_enabled);
    void fillDout(bool change_enabled);
    void fillBlackfin(bool change_enabled);
    void fillAdcSyncStart();
    void fitLeftColumn();
    const QScreen *dialogScreen() const;
    void fillModeBox(QComboBox *box, bool withDiff);
    void fillRangeBox(QComboBox *box);
    unsigned pullupsWord() const;
    bool isModel(const QString &name) const;

    // A resistor (on the R36 a line mode) box and its bit of the word.
    struct PullBox {
        QCheckBox *box;
        unsigned bit;
    };
    QList<PullBox> pullBoxes() const;

    Ui::M730ConfigDialog *ui;
    QSharedPointer<KvMeas::m730> m_dev;
    QSharedPointer<KvMeas::m730Config> m_cfg;
    QList<ChUi> m_chUis;
    ChUi m_allChUi;
    // The stored output word, and the module's output lines that the field
    // shows of it.
    quint32 m_doutWord = 0;
    quint32 m_doutMask = 0xFFFF;
    // Marks an "All Channels" operation in progress, so that the change
    // signals it causes itself return at once; only ever try-locked.
    QMutex m_allUpMutex;
};

#endif

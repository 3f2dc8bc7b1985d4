/*
 * Tests OptionalFileSelection through a small subclass that supplies the dialog caption, the
 * filter string and the settings key. Each test builds a shown form with a check box and a line
 * edit and hands both to the selection. It then clicks them while a ModalAnswerer answers the file
 * dialog and records what the dialog was given. init creates a fresh SettingsSandbox and
 * ModalAnswerer for every test, and the sandbox also holds the files the tests create. cleanup
 * deletes the form first, which also deletes the selection parented to it, and only then the
 * answerer and the sandbox.
 */
#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include "AppIdentity.h"
#include "ModalAnswerer.h"
#include "OptionalFileSelection.h"
#include "SettingsSandbox.h"

namespace {

// Settings key the selection is given by default; remembered() reads the stored file path back
// from it.
const char *const lastFileKey = "TestLastFile";

// Subclass with fixed dialog texts; the filter string holds two filters separated by ";;", which
// the dialog is expected to receive as two name filters.
class FileSelection : public OptionalFileSelection {
public:
    FileSelection(QWidget *parent, QCheckBox *box, QLineEdit *edit, bool change_enabled, QString key)
        : OptionalFileSelection(parent, box, edit, change_enabled), m_key(key)
    {
    }
    QString fileDlgCaption() const override { return "Pick a file"; }
    QString fileDlgFilters() const override { return "Images(*.img);;All files(*.*)"; }
    // An empty key, as passed by withoutKeyNothingIsRemembered, is expected to store nothing at
    // all.
    QString fileLastdirSettingsEntry() const override { return m_key; }

private:
    QString m_key;
};

} // namespace

// The optional file: a tick box, a read-only path and the file dialog behind them.
class TestOptionalFileSelection : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    QWidget *m_form = nullptr;
    QCheckBox *m_box = nullptr;
    QLineEdit *m_edit = nullptr;

    // The selection object is parented to m_form, so deleting the form in cleanup deletes it too;
    // waiting for exposure lets the simulated mouse clicks reach the line edit.
    void makeForm(bool change_enabled, const QString &key = lastFileKey)
    {
        m_form = new QWidget;
        QVBoxLayout *layout = new QVBoxLayout(m_form);
        m_box = new QCheckBox(m_form);
        m_edit = new QLineEdit(m_form);
        layout->addWidget(m_box);
        layout->addWidget(m_edit);
        new FileSelection(m_form, m_box, m_edit, change_enabled, key);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    // Creates an empty file in the sandbox folder so that the path exists, and returns that path.
    QString makeFile(const QString &name) const
    {
        const QString path = m_sandbox->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

    // Reads through a default-constructed QSettings, which resolves to the application identity
    // applied in initTestCase.
    static QString remembered() { return QSettings().value(lastFileKey).toString(); }

private slots:
    // Applied once so every default QSettings in the tests addresses the same application store.
    void initTestCase() { KvMeasStudio::AppIdentity::apply(); }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
    }

    void cleanup()
    {
        delete m_form;
        m_form = nullptr;
        delete m_answerer;
        delete m_sandbox;
    }

    // The remembered file's folder becomes the dialog's start directory, and the newly chosen file
    // replaces it in the settings.
    void tickWithoutPathOpensTheDialogAtTheRememberedFile()
    {
        const QString before = makeFile("old.img");
        const QString chosen = makeFile("new.img");
        QSettings().setValue(lastFileKey, before);
        makeForm(true);
        QVERIFY(m_edit->isReadOnly());

        // The answer is queued before the click because the modal dialog opens and returns inside
        // click().
        m_answerer->queueFile(chosen);
        m_box->click();
        QCOMPARE(m_answerer->count(), 1);
        const KvTest::ModalSeen seen = m_answerer->last();
        QCOMPARE(seen.kind, KvTest::ModalSeen::FileDialog);
        QCOMPARE(seen.title, QString("Pick a file"));
        QCOMPARE(seen.nameFilters, QStringList({"Images(*.img)", "All files(*.*)"}));
        QCOMPARE(QDir(seen.directory), QFileInfo(before).dir());
        QCOMPARE(m_edit->text(), chosen);
        // The file itself is remembered, not its folder.
        QCOMPARE(remembered(), chosen);

        // Ticking again with a path present opens nothing; unticking keeps the path.
        m_box->click();
        // Of the two clicks, the first unticks with the path kept and the second ticks again with
        // a path present, so the answerer count stays at 1.
        m_box->click();
        QCOMPARE(m_answerer->count(), 1);
        QVERIFY(m_box->isChecked());
        m_box->click();
        QCOMPARE(m_edit->text(), chosen);
    }

    // A click on the read-only path opens the dialog but leaves the tick box as it was.
    void clickOnThePathOpensTheDialogTickedOrNot()
    {
        const QString first = makeFile("first.img");
        makeForm(true);
        QVERIFY(!m_box->isChecked());
        m_answerer->queueFile(first);
        QTest::mouseClick(m_edit, Qt::LeftButton);
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_edit->text(), first);
        QVERIFY(!m_box->isChecked());

        // Cancelled: the path and the remembered file stay.
        m_box->setChecked(true);
        // An empty answer cancels the dialog.
        m_answerer->queueFile(QString());
        QTest::mouseClick(m_edit, Qt::LeftButton);
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_edit->text(), first);
        QCOMPARE(remembered(), first);
    }

    // With change_enabled false the box is disabled, so neither the click on the path nor setting
    // the tick may open a dialog; qWait gives any queued reaction time to run first.
    void withoutChangeNothingOpens()
    {
        makeForm(false);
        QVERIFY(!m_box->isEnabled());
        QVERIFY(m_edit->isReadOnly());
        QTest::mouseClick(m_edit, Qt::LeftButton);
        m_box->setChecked(true);
        QTest::qWait(50);
        QCOMPARE(m_answerer->count(), 0);
        QVERIFY(m_edit->text().isEmpty());
    }

    // An empty settings key still fills the path but must leave the settings store without any
    // key.
    void withoutKeyNothingIsRemembered()
    {
        const QString file = makeFile("any.img");
        makeForm(true, QString());
        m_answerer->queueFile(file);
        QTest::mouseClick(m_edit, Qt::LeftButton);
        QCOMPARE(m_edit->text(), file);
        QVERIFY(QSettings().allKeys().isEmpty());
    }
};

QTEST_MAIN(TestOptionalFileSelection)
#include "tst_OptionalFileSelection.moc"

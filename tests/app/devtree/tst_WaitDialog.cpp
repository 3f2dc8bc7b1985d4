/*
 * Checks that WaitDialog is a modal child of its parent with a title bar but no close, minimize or
 * maximize buttons, that its "label" child starts empty, and that it shows only the latest text.
 */
#include <QtTest>
#include <QLabel>

#include "WaitDialog.h"

class TestWaitDialog : public QObject {
    Q_OBJECT
private slots:
    void titleBarOnlyAndTheLastText()
    {
        QWidget parent;
        WaitDialog dlg(&parent);
        QCOMPARE(dlg.windowTitle(), QString("Waiting..."));
        QVERIFY(dlg.isModal());
        const Qt::WindowFlags flags = dlg.windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(dlg.parentWidget(), &parent);

        QLabel *label = dlg.findChild<QLabel *>("label");
        QVERIFY(label);
        QVERIFY(label->text().isEmpty());
        // Two calls in a row show that setText replaces the label text instead of appending to it.
        dlg.setText("first");
        dlg.setText("Refresh list of devices...");
        QCOMPARE(label->text(), QString("Refresh list of devices..."));
    }
};

QTEST_MAIN(TestWaitDialog)
#include "tst_WaitDialog.moc"

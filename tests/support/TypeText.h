#ifndef KVTEST_TYPETEXT_H
#define KVTEST_TYPETEXT_H

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace KvTest {

// Types any text into a widget key by key, as QTest::keyClicks() does for
// ASCII only: each character goes through the widget's validator.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Replaces an edit's text as a user would: selects it all, deletes it and
// types the new text.
inline void retypeText(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->del();
    typeText(edit, text);
}

} // namespace KvTest

#endif

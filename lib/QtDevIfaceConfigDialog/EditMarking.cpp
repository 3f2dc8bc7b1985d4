/*
 * Colours a line edit by whether a validator accepts its whole text, which the settings dialog
 * uses to decide whether OK is enabled.
 */
#include "EditMarking.h"

#include <QLineEdit>
#include <QValidator>

namespace EditMarking {

bool mark(QLineEdit *edit, const QValidator &validator)
{
    QString text = edit->text();
    int pos = 0;
    // Works on a copy, since validate() may change the text; Intermediate counts as not valid.
    const bool ok = validator.validate(text, pos) == QValidator::Acceptable;
    edit->setStyleSheet(ok ? QStringLiteral("QLineEdit { color: darkGreen }")
                           : QStringLiteral("QLineEdit { color: darkRed }"));
    return ok;
}

} // namespace EditMarking

#ifndef EDITMARKING_H
#define EDITMARKING_H

class QLineEdit;
class QValidator;

namespace EditMarking {

// Shows the edit's text dark green when the validator finds it Acceptable,
// dark red otherwise; returns whether it is Acceptable.
bool mark(QLineEdit *edit, const QValidator &validator);

} // namespace EditMarking

#endif

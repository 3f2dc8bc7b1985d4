#ifndef SECRETTEXT_H
#define SECRETTEXT_H

#include <QByteArray>
#include <QString>

class QLineEdit;

// Passwords are overwritten before their memory is given back. Every holder
// of a copy wipes it when it lets go: a buffer still shared with another
// holder is only released, and the last holder overwrites it.
namespace SecretText {

// Overwrites the text with zeros in place when this is the only holder of
// its heap buffer; true when it did. Shared and static texts stay as they are.
bool overwrite(QString &text);
bool overwrite(QByteArray &bytes);

// overwrite(), then empty.
void wipe(QString &text);
void wipe(QByteArray &bytes);
// Empties the edit and wipes the text it held.
void wipe(QLineEdit *edit);

} // namespace SecretText

#endif

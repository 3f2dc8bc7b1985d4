#ifndef IPV4ADDRVALIDATOR_H
#define IPV4ADDRVALIDATOR_H

#include <QHostAddress>
#include <QRegularExpressionValidator>

class QLineEdit;

// Typing rule for IPv4 addresses: four dot-separated numbers of one to three
// decimal digits, each at most 255 ("010" is allowed). Text that can no
// longer become such an address is refused while typing.
class Ipv4AddrValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    explicit Ipv4AddrValidator(QObject *parent = nullptr);

    // The address the text names, each part read as a decimal number
    // ("192.168.010.1" is 192.168.10.1, never octal); null unless the text is
    // a complete address.
    static QHostAddress toAddress(const QString &text);

    // Shows the edit's text dark green when it is a complete address, dark
    // red otherwise; returns whether it is complete.
    bool markEdit(QLineEdit *edit) const;
};

#endif

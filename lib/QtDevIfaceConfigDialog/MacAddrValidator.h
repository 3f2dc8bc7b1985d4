#ifndef MACADDRVALIDATOR_H
#define MACADDRVALIDATOR_H

#include <QRegularExpressionValidator>

// Typing rule for MAC addresses: six pairs of hexadecimal digits (either
// case) joined by ":".
class MacAddrValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    explicit MacAddrValidator(QObject *parent = nullptr);
};

#endif

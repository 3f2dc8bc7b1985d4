#ifndef SVCINSTANCENAMEVALIDATOR_H
#define SVCINSTANCENAMEVALIDATOR_H

#include <QByteArray>
#include <QValidator>

// Typing rule for a module's network service instance name: at most 63
// bytes of UTF-8 and no ".". Longer text and dots are refused, never
// Intermediate.
class SvcInstanceNameValidator : public QValidator {
    Q_OBJECT
public:
    static const int maxUtf8Bytes = 63;

    explicit SvcInstanceNameValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // The name in UTF-8, cut to maxUtf8Bytes on a character boundary: a
    // name that did not come through the edit can be longer.
    static QByteArray toLimitedUtf8(const QString &name);
};

#endif

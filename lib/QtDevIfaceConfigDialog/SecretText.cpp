#include "SecretText.h"

#include <QLineEdit>

namespace {

// Volatile, so the stores are not dropped as dead before the buffer is freed.
template <typename T>
void zeroFill(const T *data, int count)
{
    volatile T *p = const_cast<T *>(data);
    for (int i = 0; i < count; ++i)
        p[i] = T();
}

} // namespace

namespace SecretText {

// Written through constData(): data() would copy a buffer that is not
// exclusively ours, and a zero capacity means static or borrowed memory.
bool overwrite(QString &text)
{
    if (text.isEmpty() || !text.isDetached() || text.capacity() < text.size())
        return false;
    zeroFill(reinterpret_cast<const ushort *>(text.constData()), text.size());
    return true;
}

bool overwrite(QByteArray &bytes)
{
    if (bytes.isEmpty() || !bytes.isDetached() || bytes.capacity() < bytes.size())
        return false;
    zeroFill(bytes.constData(), bytes.size());
    return true;
}

void wipe(QString &text)
{
    overwrite(text);
    text.clear();
}

void wipe(QByteArray &bytes)
{
    overwrite(bytes);
    bytes.clear();
}

void wipe(QLineEdit *edit)
{
    if (!edit)
        return;
    QString text = edit->text();
    // The edit lets go of its buffer first, so `text` is its last holder.
    edit->setText(QString());
    wipe(text);
}

} // namespace SecretText

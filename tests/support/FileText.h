#ifndef KVTEST_FILETEXT_H
#define KVTEST_FILETEXT_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace KvTest {

// Writes a file with its folders; a file that cannot be written ends the run,
// since every check after it would be about the wrong content.
inline void writeFile(const QString &name, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(name));
}

// The whole file; empty when it cannot be read.
inline QByteArray readFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace KvTest

#endif

#ifndef KVTEST_NAMEDCHILD_H
#define KVTEST_NAMEDCHILD_H

#include <QObject>
#include <QString>

namespace KvTest {

// A form's object by its name; a missing one ends the test run at once, so a
// renamed form object is not mistaken for a failed check.
template <class T>
T *namedChild(QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

} // namespace KvTest

#endif

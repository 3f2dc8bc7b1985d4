#ifndef KVMEASSTUDIO_SETTINGSARRAY_H
#define KVMEASSTUDIO_SETTINGSARRAY_H

#include <QList>
#include <QString>

class QSettings;

namespace KvMeasStudio {

// The element numbers (from 1, ascending) of the settings array `array` in
// the current group that hold an element. The stored size is only an upper
// bound, so a damaged size cannot make a reader walk millions of absent
// elements.
QList<int> storedArrayElements(QSettings &set, const QString &array);

// The group of element `number` of `array`, for beginGroup.
QString arrayElementGroup(const QString &array, int number);

} // namespace KvMeasStudio

#endif

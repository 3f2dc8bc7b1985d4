/*
 * Finds which elements of a QSettings array are really stored by listing the array's child groups
 * instead of counting up to its stored size, and builds element group paths in Qt's array layout.
 */
#include "SettingsArray.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

namespace KvMeasStudio {

QList<int> storedArrayElements(QSettings &set, const QString &array)
{
    QList<int> numbers;
    set.beginGroup(array);
    const int size = set.value(QStringLiteral("size")).toInt();
    const QStringList groups = set.childGroups();
    set.endGroup();
    // Example: with size 3 and groups "3", "1", "5" and "x", the result is 1 and 3.
    for (const QString &g : groups) {
        bool ok = false;
        const int n = g.toInt(&ok);
        // Only the canonical spelling: "01" is not the element that Qt writes as "1".
        if (ok && n >= 1 && n <= size && g == QString::number(n))
            numbers.append(n);
    }
    // childGroups gives no numeric order, hence the sort.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QString arrayElementGroup(const QString &array, int number)
{
    return array + QLatin1Char('/') + QString::number(number);
}

} // namespace KvMeasStudio

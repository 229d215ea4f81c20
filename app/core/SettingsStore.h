#pragma once

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <qcoro/qcorotask.h>

// Reads local settings off the UI thread: the first read of a process parses the settings file.
[[nodiscard]] QCoro::Task<QVariantMap> readSettings(QStringList keys);

// Writes one setting; Qt keeps the value in memory and flushes the file later.
void writeSetting(const QString &key, const QVariant &value);
void removeSetting(const QString &key);

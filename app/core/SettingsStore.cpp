/*
 * Reads settings on a worker thread and writes them directly; each call opens its own QSettings,
 * so no such object is shared between threads.
 */
#include "core/SettingsStore.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QSettings>
#include <qcoro/qcorofuture.h>

QCoro::Task<QVariantMap> readSettings(QStringList keys)
{
    // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
    QFuture<QVariantMap> reading = QtConcurrent::run([keys] {
        QSettings settings;
        QVariantMap values;
        // A key that is not stored is left out of the map, so callers can tell it from a stored
        // empty value.
        for (const QString &key : keys) {
            if (settings.contains(key))
                values.insert(key, settings.value(key));
        }
        return values;
    });
    const QVariantMap values = co_await reading;
    co_return values;
}

void writeSetting(const QString &key, const QVariant &value)
{
    QSettings().setValue(key, value);
}

void removeSetting(const QString &key)
{
    QSettings().remove(key);
}

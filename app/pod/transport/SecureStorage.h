#pragma once

#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Secrets kept in the operating system's credential store (Secret Service on Linux). There is no
// insecure fallback: without a store, secrets live in memory for this run only.
namespace SecureStorage {

// The service name the entries are filed under.
inline constexpr const char *service = "Quelvio";

QCoro::Task<std::optional<QString>> read(QString key);
// Deletes the entry first, so a stale copy never survives a rewrite.
QCoro::Task<> write(QString key, QString value);
QCoro::Task<> remove(QString key);
// From now until the application ends, secrets stay in memory: the user chose to go on after the
// store refused them.
void keepInMemory();

} // namespace SecureStorage

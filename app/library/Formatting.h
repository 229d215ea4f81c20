#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <optional>

// Date and size texts shared by every screen; fixed English forms, independent of the locale.
[[nodiscard]] QString formatDayHeading(const QDate &day, const QDate &today = QDate::currentDate());
[[nodiscard]] QString formatMonthYear(const QDate &day);
[[nodiscard]] QString formatDateTime(const std::optional<QDateTime> &dateTime);
[[nodiscard]] QString formatBytes(const std::optional<qint64> &bytes);

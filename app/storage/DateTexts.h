#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QStringView>
#include <optional>

// ISO 8601 date-times as listings and the names table carry them, read fast: a large library
// holds one per file. Forms beyond the common ones go to Qt's reader.
namespace DateTexts {

// Local time without a zone designator, UTC with "Z", an offset with "+hh:mm".
[[nodiscard]] std::optional<QDateTime> parse(QStringView text);
[[nodiscard]] bool isDateTime(QStringView text);

} // namespace DateTexts

#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>

// The stored form of a names table: display names (and capture dates) keyed by pod path or address.
struct NameTables {
    QMap<QString, QString> names;
    // ISO 8601 date-time texts.
    QMap<QString, QString> dates;

    friend bool operator==(const NameTables &, const NameTables &) = default;
};

namespace NamesDocument {

// Throws PodMediaException when the text is not a JSON object: a table that cannot be read must
// never be taken for an empty one and written back over the real one.
[[nodiscard]] NameTables parse(const QByteArray &json);
// Indented by two spaces, members sorted by key; "dates" only when there are some.
[[nodiscard]] QByteArray write(const NameTables &tables);
// The date-time as the table stores it: milliseconds always, "Z" for UTC, no zone for local time.
[[nodiscard]] QString dateText(const QDateTime &dateTime);

} // namespace NamesDocument

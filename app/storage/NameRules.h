#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// What a display name may be, and the messages that say why one cannot be used.
namespace NameRules {

inline constexpr int maxNameLength = 128;

// Slash, backslash, colon, asterisk, question mark, double quote, angle brackets, vertical bar and control characters.
[[nodiscard]] bool isForbiddenCharacter(QChar c);
[[nodiscard]] std::optional<QChar> firstForbiddenCharacter(const QString &name);
// The first non-empty segment of the path holding a character that would need escaping in an address.
[[nodiscard]] std::optional<QString> unsafeSegment(const QString &path);
// forFolder: folders and albums need no extension. formerName: the current name of a file being renamed.
[[nodiscard]] std::optional<QString> validateName(const QString &name, bool forFolder, const std::optional<QString> &formerName = {});
[[nodiscard]] std::optional<QString> validateAlbumName(const QString &name, const QString &currentName, const QStringList &existingNames);

} // namespace NameRules

#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The rules a security key's text follows before any key is derived from it. Keys are used as
// typed (never trimmed), so that every installation derives the same master key from them.
namespace SecurityKeyText {

// Text that would turn into another key on the way to UTF-8 (a lone surrogate) is refused;
// a key for a new pod or a key change must also hold more than white space. Throws
// InvalidSecurityKeyError.
void require(const QString &key, bool forNewKey);
// A key given as bytes (an environment variable): refused unless it is valid UTF-8.
[[nodiscard]] QString fromUtf8(const QByteArray &bytes);

} // namespace SecurityKeyText

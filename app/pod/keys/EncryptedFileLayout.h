#pragma once

#include "pod/keys/KeyFiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

// The one layout the Turtle writer gives an encrypted file, produced and recognised directly:
// a payload of megabytes would otherwise go through the Turtle writer and parser character by
// character. Anything else is left to those (none).
namespace EncryptedFileLayout {

// None when a value would need escaping.
[[nodiscard]] std::optional<QByteArray> write(const KeyFiles::EncryptedFile &file, const QString &fileUrl, const QString &terms);
// None when the bytes are not exactly in that layout.
[[nodiscard]] std::optional<KeyFiles::EncryptedFile> read(const QByteArray &stored, const QString &fileUrl, const QString &terms);

} // namespace EncryptedFileLayout

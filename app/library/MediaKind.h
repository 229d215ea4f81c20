#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

enum class MediaKind { photo, video };

// Pure rules that map a file name to its kind, extension and content type.
namespace MediaKinds {

// In this order wherever a message lists them.
[[nodiscard]] const QStringList &photoExtensions();
[[nodiscard]] const QStringList &videoExtensions();

[[nodiscard]] QString extensionOf(const QString &name);
[[nodiscard]] std::optional<MediaKind> kindOf(const QString &name);
[[nodiscard]] QString contentTypeOf(const QString &name);
[[nodiscard]] bool isGif(const QString &name);
[[nodiscard]] bool isTiff(const QString &name);
// HEIC and HEIF: a picture the screen cannot show as it is.
[[nodiscard]] bool isHeif(const QString &name);
[[nodiscard]] QString displayNameOf(const QString &storedName);

[[nodiscard]] QString label(MediaKind kind);
[[nodiscard]] QString icon(MediaKind kind);
[[nodiscard]] QString textForm(MediaKind kind);

} // namespace MediaKinds

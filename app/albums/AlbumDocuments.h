#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <optional>

// The stored forms of an album and of the favourites: small JSON documents, keys in a fixed order,
// two-space indentation, paths sorted by code unit. Readers take what they can and skip the rest.
namespace AlbumDocuments {

[[nodiscard]] QString encodeAlbum(const QString &name, const QSet<QString> &members);
// The non-empty strings of "items", or of a bare array; nothing for anything else or for text
// that is not JSON.
[[nodiscard]] QSet<QString> decodeAlbum(const QString &text);
// "name" when it is a string that is not blank; returned untrimmed.
[[nodiscard]] std::optional<QString> decodeAlbumName(const QString &text);

[[nodiscard]] QString encodeFavourites(const QSet<QString> &paths);
[[nodiscard]] QSet<QString> decodeFavourites(const QString &text);

// The stem of a listed resource name that is an album document ("<stem>.json", optionally
// encrypted), percent-decoded.
[[nodiscard]] std::optional<QString> albumNameOfFile(const QString &resourceName);
// Whether the document name ("albums/<id>.json") has a random id.
[[nodiscard]] bool isRandomFile(const QString &documentName);

// Whether a path may be an album member or a favourite: an address of an item someone shares,
// or the path of a photo or video in the user's library (never in its albums folder, never with
// an empty, "." or ".." segment). Anything else in a document could point a later request at
// the wrong resource.
[[nodiscard]] bool isMemberPath(const QString &path);
[[nodiscard]] QSet<QString> memberPaths(const QSet<QString> &paths);

} // namespace AlbumDocuments

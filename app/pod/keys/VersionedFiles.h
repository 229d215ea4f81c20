#pragma once

#include "pod/transport/PodSession.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Encrypted files that several installations rewrite whole: each write names the version it
// started from, so a change made elsewhere in between is never overwritten unseen.
namespace PodFiles {

struct VersionedText {
    QString text;
    // The server's entity tag of the stored file.
    QByteArray etag;
};

// The decrypted text and version of the file at the URL; none only when the server answers 404.
// Any other failure throws, so a file that could not be read is never taken for an empty one.
QCoro::Task<std::optional<VersionedText>> readVersioned(PodSessionPtr session, QString url);

// Encrypts the text with the file's own key and stores it if the file is still at `etag` (an
// empty etag: if no file exists yet), so that a write cut off on the way is undone (GuardedRewrite). The new version (empty when the server named none), or
// none when the server refuses because the file changed.
QCoro::Task<std::optional<QByteArray>> writeVersioned(PodSessionPtr session, QString url, QString text, QByteArray etag, bool createAcl);

// Stores the text whatever version the file is at, one version at a time: never over a change
// made between reading the version and writing.
QCoro::Task<std::optional<QByteArray>> overwriteVersioned(PodSessionPtr session, QString url, QString text, bool createAcl);

} // namespace PodFiles

#pragma once

#include "pod/errors/PodErrors.h"
#include "pod/keys/GuardedRewrite.h"
#include "pod/keys/KeyDerivation.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

// The work on key files that the key manager's operations share.
namespace KeyFileRequests {

// Argon2id off the UI thread: it takes a while.
QCoro::Task<KeyDerivation::DerivedKeys> deriveVersion2(QString securityKey, QByteArray salt);

// PUT of a key file; `condition` is an If-Match or If-None-Match header, or none. False on 412:
// someone else changed (or made) the file first.
QCoro::Task<bool> putKeyFile(PodSessionPtr session, QString url, QString turtle, std::pair<QByteArray, QByteArray> condition);

// Writes a key file (or the record of a key change) in place of `former` (none: creates it), so that
// a write cut off on the way is undone (GuardedRewrite). False when the file changed, or was
// made, since.
QCoro::Task<bool> replaceKeyFile(PodSessionPtr session, QString url, QString turtle, std::optional<GuardedRewrite::Stored> former);

} // namespace KeyFileRequests

// The key files changed between reading and writing them: another installation (or another
// operation here) changed the keys first. The caller reads them again.
QUELVIO_ERROR_CLASS(KeyFilesChangedError, PodError)

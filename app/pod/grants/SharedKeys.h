#pragma once

#include "pod/transport/PodSession.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Keys that other pods shared with the signed-in user, read from the user's own shared key file.
namespace SharedKeys {

// The individual key shared with the signed-in user for the resource, or none. Used only when
// its entry, decrypted, names this very resource. Throws ResourceNotDecryptableException when
// the entry cannot be decrypted, and the read's own errors when the file cannot be read.
QCoro::Task<std::optional<QByteArray>> getSharedIndividualKey(PodSessionPtr session, QString resourceUrl);

// Makes the session's key manager fall back to keys shared with the user, and drop the cached
// table and the decrypted keys together with its own secrets.
void install(PodSession &session);

} // namespace SharedKeys

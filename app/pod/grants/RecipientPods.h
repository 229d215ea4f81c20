#pragma once

#include "pod/transport/PodSession.h"
#include "pod/grants/GrantTypes.h"
#include "pod/grants/SharedKeyFile.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

class RsaKey;

// What a grant reads from and writes into other people's pods (and the owner's own): whether a
// pod is set up, its published key, its shared key file and its permission log.
namespace RecipientPods {

// True when the shared folder exists in that WebID's pod; false on any error (logged).
QCoro::Task<bool> checkPodInitialised(PodSessionPtr session, QString webId);

// The recipient's published RSA key. Throws PodError "Invalid content in file: …" when the file
// holds none.
QCoro::Task<RsaKey> readPublicKey(PodSessionPtr session, QString webId);

// Puts the entry into the recipient's shared key file, creating the file when it is missing.
// With `keepExisting`, an entry already there whose three values are well formed for the
// recipient's key stays as it is.
QCoro::Task<> depositSharedKey(PodSessionPtr session, QString recipientWebId, QString resourceUrl, SharedKeyFile::Entry entry, bool keepExisting);
// Removes the recipient's entry for the resource, when there is one.
QCoro::Task<> removeSharedKey(PodSessionPtr session, QString recipientWebId, QString resourceUrl);

// Appends one line to the permission log in that WebID's pod.
QCoro::Task<> appendLog(PodSessionPtr session, QString podWebId, PermissionLogEntry entry);

// PUT of a text body with its media type; with `onlyIfAbsent` the request carries
// "If-None-Match: *" and false comes back when the resource already exists (412).
QCoro::Task<bool> putText(PodSessionPtr session, QString url, QByteArray body, QByteArray mediaType, bool onlyIfAbsent = false);

} // namespace RecipientPods

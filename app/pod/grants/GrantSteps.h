#pragma once

#include "pod/transport/PodSession.h"
#include "pod/grants/AclRules.h"
#include "pod/grants/GrantTypes.h"
#include "pod/keys/KeyFiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Steps that grants and revocations share.
namespace GrantSteps {

// The signed-in WebID; throws NotLoggedInException with the message when nobody is signed in.
[[nodiscard]] QString signedInWebId(const PodSessionPtr &session, const QString &message);

// Throws PodError unless the URL lies in the owner's pod: an ACL written for another owner would
// take control away from the pod's real owner.
void requireInOwnersPod(const QString &url, const QString &ownerWebId);

// Throws PodError for a protected file or a folder whose ACL is protected: the key files and the
// shared folders keep the access the set-up gave them.
void requireUnprotected(const QString &url, bool isFile);

// The resource's ACL as rules, without the owner and "card#me".
QCoro::Task<AclRules> readAclRules(PodSessionPtr session, QString url, bool isFile, QString ownerWebId);
QCoro::Task<> writeAcl(PodSessionPtr session, QString url, bool isFile, AclRules rules);

// The encrypted file in the text: under the URL's own subject, else under any other one.
[[nodiscard]] std::optional<KeyFiles::EncryptedFile> encryptedFileIn(const QByteArray &stored, const QString &url);

// A public or authenticated-user grant: the encrypted file becomes its plaintext, stored with a
// media type that matches it. Plaintext files stay as they are.
QCoro::Task<> decryptInPlace(PodSessionPtr session, QString url);
// Undoes decryptInPlace: a Turtle file in plaintext is encrypted under its own key (made when it
// has none) with a fresh IV.
QCoro::Task<> encryptInPlace(PodSessionPtr session, QString url);

// One entry in the log of the actor, of the owner when that is another file, and of the
// recipient's pod when given.
QCoro::Task<> logEverywhere(PodSessionPtr session, PermissionLogEntry entry, QString actorWebId, std::optional<QString> recipientPod);

[[nodiscard]] QList<AccessMode> modesOf(const QStringList &texts, bool isFile);
[[nodiscard]] bool sameModes(const QList<AccessMode> &a, const QList<AccessMode> &b);

} // namespace GrantSteps

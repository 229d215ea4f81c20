#pragma once

#include "pod/keys/KeyFiles.h"

#include <QtCore/QString>

// The record of a change of the security key in progress, kept beside the key files until the
// change is complete: the former encryption key file, which still opens with the former key, and
// the former master key sealed under the new one. With it, whichever key the user has, the next
// unlock can finish or undo a change that was cut short.
namespace KeyChangeJournal {

struct Journal {
    KeyFiles::EncryptionKeyFile former;
    QString sealedMasterKey; // base64 of AES-CTR under the new master key
    QString sealIv;          // base64
};

// "quelvio/encryption/enc-keys-change.ttl"
[[nodiscard]] QString path();
[[nodiscard]] QString write(const Journal &journal, const QString &fileUrl);
// Throws PodError when the file is damaged.
[[nodiscard]] Journal read(const QString &turtle, const QString &fileUrl);

} // namespace KeyChangeJournal

#pragma once

#include "pod/keys/KeyFiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The stored bytes of an encrypted file around its encData value, so a large file can be written
// and read a piece at a time: head, then the base64 of the ciphertext, then tail make exactly
// the bytes KeyFiles::writeEncryptedFile gives for the whole.
struct EncryptedFileFrame {
    QByteArray head;
    QByteArray tail;

    // The frame of the file the record describes (its encData is not used).
    [[nodiscard]] static EncryptedFileFrame of(const KeyFiles::EncryptedFile &file, const QString &fileUrl);
    // The stored size of a file of this frame with a plaintext of this many bytes.
    [[nodiscard]] qint64 storedSize(qint64 plaintextBytes) const;
};

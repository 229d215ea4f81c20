#include "pod/keys/EncryptedFileFrame.h"

#include "pod/crypto/Crypto.h"

EncryptedFileFrame EncryptedFileFrame::of(const KeyFiles::EncryptedFile &file, const QString &fileUrl)
{
    // The writer of whole files draws the frame around a value that no path, address or IV can
    // hold and that needs no escaping, as base64 never does; it marks where encData goes.
    KeyFiles::EncryptedFile marked = file;
    marked.encData = Crypto::randomBytes(24).toBase64();
    const QByteArray stored = KeyFiles::writeEncryptedFile(marked, fileUrl);
    const qsizetype at = stored.indexOf(marked.encData);
    return {stored.first(at), stored.sliced(at + marked.encData.size())};
}

qint64 EncryptedFileFrame::storedSize(qint64 plaintextBytes) const
{
    const qint64 ciphertext = (plaintextBytes / Crypto::ivBytes + 1) * Crypto::ivBytes;
    return head.size() + 4 * ((ciphertext + 2) / 3) + tail.size();
}

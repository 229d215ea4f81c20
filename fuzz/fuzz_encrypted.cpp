// Arbitrary bytes as a stored key file or encrypted file: refused with an error or read, never a
// crash; an encrypted file that parses either decrypts or is refused.
#include "pod/errors/PodErrors.h"
#include "pod/crypto/Crypto.h"
#include "pod/keys/KeyFiles.h"

#include <cstdint>

namespace {

const QString folder = QStringLiteral("http://localhost:3000/alice/quelvio/");
const QByteArray key(32, '\x5a');

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    try {
        if (const std::optional<KeyFiles::EncryptedFile> file = KeyFiles::readEncryptedFile(bytes, folder + QStringLiteral("data/a.ttl")))
            (void)Crypto::aesCtrDecrypt(key, Crypto::fromBase64Strict(file->ivText), Crypto::fromBase64Strict(file->encData));
    } catch (const PodError &) {
    }
    try {
        (void)KeyFiles::readEncryptionKeyFile(text, folder + QStringLiteral("encryption/enc-keys.ttl"));
    } catch (const PodError &) {
    }
    try {
        (void)KeyFiles::readIndividualKeyFile(text, folder + QStringLiteral("encryption/ind-keys.ttl"),
                                              [](const QString &path) { return folder + path; });
    } catch (const PodError &) {
    }
    try {
        (void)KeyFiles::readPublicKeyFile(text, folder + QStringLiteral("sharing/public-key.ttl"));
    } catch (const PodError &) {
    }
    return 0;
}

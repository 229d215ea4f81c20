// The costs of the pod data layer that do not depend on the network: a DPoP proof, the unlock
// (Argon2id), and encrypting a file for the pod against raw AES-256-CTR over the same bytes.
#include "pod/crypto/Crypto.h"
#include "pod/session/DpopKeyManager.h"
#include "pod/session/DpopProof.h"
#include "pod/keys/KeyDerivation.h"
#include "pod/keys/KeyFiles.h"

#include <QtCore/QCoreApplication>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

namespace {

const QString fileUrl = QStringLiteral("http://localhost:3000/alice/quelvio/data/big.ttl");

void dpopProof(benchmark::State &state)
{
    const DpopKeyManager &keys = DpopKeyManager::ensure();
    const QUrl url(QStringLiteral("http://localhost:3000/alice/quelvio/data/x.ttl"));
    for (auto _ : state)
        benchmark::DoNotOptimize(DpopProof::make(keys, url, "GET", "an access token"));
}
BENCHMARK(dpopProof)->Unit(benchmark::kMicrosecond);

void unlock(benchmark::State &state)
{
    const QByteArray salt = Crypto::randomBytes(16);
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyDerivation::version2(QStringLiteral("correct horse battery staple"), salt));
}
BENCHMARK(unlock)->Unit(benchmark::kMillisecond);

// The baseline: one EVP pass of AES-256-CTR, no padding, no encoding.
void rawAesCtr(benchmark::State &state)
{
    const QByteArray payload = Crypto::randomBytes(int(state.range(0)));
    const QByteArray key = Crypto::randomBytes(32), iv = Crypto::randomBytes(16);
    QByteArray out(payload.size(), Qt::Uninitialized);
    for (auto _ : state) {
        EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
        int written = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData()));
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(payload.constData()), int(payload.size()));
        EVP_CIPHER_CTX_free(context);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(rawAesCtr)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// What writePod and readPod do to the bytes: encrypt, base64, Turtle, and back.
void encryptedFileRoundTrip(benchmark::State &state)
{
    const QByteArray payload = Crypto::randomBytes(int(state.range(0))).toBase64().left(int(state.range(0)));
    const QByteArray key = Crypto::randomBytes(32);
    for (auto _ : state) {
        const QByteArray iv = Crypto::randomBytes(16);
        const QString stored = KeyFiles::writeEncryptedFile(
            {QStringLiteral("quelvio/data/big.ttl"), QString::fromLatin1(iv.toBase64()), {},
             QString::fromLatin1(Crypto::aesCtrEncrypt(key, iv, payload).toBase64())},
            fileUrl);
        const std::optional<KeyFiles::EncryptedFile> read = KeyFiles::readEncryptedFile(stored, fileUrl);
        benchmark::DoNotOptimize(Crypto::aesCtrDecrypt(key, Crypto::fromBase64Strict(read->ivText.toLatin1()),
                                                       Crypto::fromBase64Strict(read->encData.toLatin1())));
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(encryptedFileRoundTrip)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

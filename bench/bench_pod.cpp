// The costs of the pod data layer that do not depend on the network: a DPoP proof, the unlock
// (Argon2id), and writing and reading an encrypted file against raw AES-256-CTR over the same
// bytes, with the peak memory each needs.
#include "pod/crypto/Crypto.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/transport/DpopProof.h"
#include "pod/keys/KeyDerivation.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/PodFiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>

namespace {

const QString fileUrl = QStringLiteral("http://localhost:3000/alice/quelvio/data/big.ttl");

void dpopProof(benchmark::State &state)
{
    const auto keys = DpopKeyManager::generateNow();
    const QUrl url(QStringLiteral("http://localhost:3000/alice/quelvio/data/x.ttl"));
    for (auto _ : state)
        benchmark::DoNotOptimize(DpopProof::make(*keys, url, "GET", "an access token", QDateTime::currentDateTimeUtc()));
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

// Peak memory above what the process held when the timed loop began, in MB: the kernel's
// high-water mark is reset first. The target is at most four times the payload.
class PeakMemory {
public:
    PeakMemory()
    {
        // Freed blocks the allocator kept would otherwise hide the loop's own allocations.
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        m_baseline = kilobytes("VmRSS:");
    }
    [[nodiscard]] double extraMegabytes() const { return double(kilobytes("VmHWM:") - m_baseline) / 1024.0; }

private:
    static qint64 kilobytes(const QByteArray &field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
        }
        return 0;
    }
    qint64 m_baseline = 0;
};

QString textPayload(qsizetype size)
{
    return QString::fromLatin1(Crypto::randomBytes(int(size)).toBase64().left(size));
}

// writePod's work on the text without the network: UTF-8, encryption, base64, the stored layout.
void sealForPod(benchmark::State &state)
{
    const QString content = textPayload(state.range(0));
    const QByteArray key = Crypto::randomBytes(32);
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(PodFiles::sealFile(key, content.toUtf8(), fileUrl));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["peak_MB"] = peak.extraMegabytes();
}
BENCHMARK(sealForPod)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// readPod's work on the stored file: the layout, base64, decryption, UTF-8.
void openFromPod(benchmark::State &state)
{
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray stored = PodFiles::sealFile(key, textPayload(state.range(0)).toUtf8(), fileUrl);
    const PeakMemory peak;
    for (auto _ : state) {
        std::optional<KeyFiles::EncryptedFile> file = KeyFiles::readEncryptedFile(stored, fileUrl);
        benchmark::DoNotOptimize(QString::fromUtf8(PodFiles::openFile(key, std::move(*file))));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["peak_MB"] = peak.extraMegabytes();
}
BENCHMARK(openFromPod)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

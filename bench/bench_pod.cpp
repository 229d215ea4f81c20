// The costs of the pod data layer that do not depend on the network: a DPoP proof, the unlock
// (Argon2id), and writing and reading an encrypted file, whole and streamed, against raw
// AES-256-CTR over the same bytes, with the peak memory each needs.
#include "pod/crypto/Crypto.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/transport/DpopProof.h"
#include "pod/keys/EncryptedFileDecoder.h"
#include "pod/keys/EncryptingSource.h"
#include "pod/keys/KeyDerivation.h"
#include "pod/keys/KeyFiles.h"
#include "pod/keys/PodFiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>
#include <benchmark/benchmark.h>
#include <cstring>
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

// A media file too large to hold: a random megabyte over and over, given as a sequential device.
class PatternDevice final : public QIODevice {
public:
    explicit PatternDevice(qint64 size) : m_pattern(Crypto::randomBytes(1 << 20)), m_size(size) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_size - m_given; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_given == m_size)
            return -1;
        const qint64 at = m_given % m_pattern.size();
        const qint64 count = std::min({maxSize, m_size - m_given, qint64(m_pattern.size()) - at});
        std::memcpy(data, m_pattern.constData() + at, size_t(count));
        m_given += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pattern;
    qint64 m_size;
    qint64 m_given = 0;
};

// Where a streamed read's content goes: counted, not kept.
class CountingSink final : public QIODevice {
public:
    CountingSink() { open(WriteOnly | Unbuffered); }
    qint64 received = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        received += size;
        return size;
    }
};

// Seconds raw AES-256-CTR takes over `size` bytes, a megabyte at a time: the baseline of the
// streamed benchmarks, measured in the same run.
double rawAesSeconds(const QByteArray &key, const QByteArray &iv, qint64 size)
{
    PatternDevice plaintext(size);
    QByteArray in(1 << 20, Qt::Uninitialized), out(1 << 20, Qt::Uninitialized);
    QElapsedTimer clock;
    clock.start();
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    for (qint64 read; (read = plaintext.read(in.data(), in.size())) > 0;) {
        int written = 0;
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(in.constData()), int(read));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    return double(clock.nsecsElapsed()) / 1e9;
}

KeyFiles::EncryptedFile headerWith(const QByteArray &iv)
{
    return {QStringLiteral("quelvio/data/big.ttl"), iv.toBase64(), {}, {}};
}

// Reads the whole stored file from the source as Qt's upload does, in pieces of 16 KiB.
qint64 drain(QIODevice &source)
{
    QByteArray buffer(16 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 read; (read = source.read(buffer.data(), buffer.size())) > 0;)
        total += read;
    return total;
}

// writeStream's work without the network: the stored file made from a media file of the given
// size. aes_ratio is its time over raw AES-256-CTR's on the same bytes (target: at most 8);
// peak_MB the memory it needs above the start (target: at most 64).
void streamedWrite(benchmark::State &state)
{
    const qint64 size = state.range(0);
    const QByteArray key = Crypto::randomBytes(32), iv = Crypto::randomBytes(16);
    const double raw = rawAesSeconds(key, iv, size);
    double seconds = 0;
    const PeakMemory peak;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        EncryptingSource source(key, iv, EncryptedFileFrame::of(headerWith(iv), fileUrl), std::make_unique<PatternDevice>(size), size);
        benchmark::DoNotOptimize(drain(source));
        seconds += double(clock.nsecsElapsed()) / 1e9;
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_MB"] = peak.extraMegabytes();
    state.counters["aes_ratio"] = seconds / double(state.iterations()) / raw;
}
BENCHMARK(streamedWrite)->Arg(qint64(1) << 30)->Iterations(2)->Unit(benchmark::kMillisecond);

// readStream's work without the network: a stored file, as it arrives, decrypted into a sink.
// The stored file comes from disk (page cache), made beforehand.
void streamedRead(benchmark::State &state)
{
    const qint64 size = state.range(0);
    const QByteArray key = Crypto::randomBytes(32), iv = Crypto::randomBytes(16);
    QTemporaryFile stored;
    if (!stored.open())
        return state.SkipWithError("no temporary file");
    EncryptingSource source(key, iv, EncryptedFileFrame::of(headerWith(iv), fileUrl), std::make_unique<PatternDevice>(size), size);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 read; (read = source.read(buffer.data(), buffer.size())) > 0;)
        stored.write(buffer.constData(), read);
    stored.flush();
    const double raw = rawAesSeconds(key, iv, size);
    double seconds = 0;
    const PeakMemory peak;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        stored.seek(0);
        CountingSink sink;
        EncryptedFileDecoder decoder(fileUrl, &sink);
        for (qint64 read; (read = stored.read(buffer.data(), 256 * 1024)) > 0;) {
            decoder.feed(QByteArrayView(buffer).first(read));
            if (decoder.needsKey())
                decoder.setKey(key);
        }
        decoder.finish();
        if (sink.received != size)
            return state.SkipWithError("the content read back is not the size written");
        seconds += double(clock.nsecsElapsed()) / 1e9;
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_MB"] = peak.extraMegabytes();
    state.counters["aes_ratio"] = seconds / double(state.iterations()) / raw;
}
BENCHMARK(streamedRead)->Arg(qint64(1) << 30)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

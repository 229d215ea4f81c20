/*
 * Decodes a stored file as a state machine that feed() drives with pieces of any size. An
 * encrypted file passes from header to key, where bytes are only held until setKey(), then to body
 * and tail; finish() checks where it stopped. A header that cannot be used leads to gathered, with
 * all bytes still held for the caller to take. Plaintext reaches the sink through deliver(), which
 * skips what an earlier attempt wrote.
 */
#include "pod/keys/EncryptedFileDecoder.h"

#include "pod/crypto/Crypto.h"
#include "pod/crypto/CryptoError.h"
#include "pod/errors/PodErrors.h"

#include <QtCore/QIODevice>

namespace {

// Where encData's base64 begins: the writer puts it last.
const QByteArray encDataStart = QByteArrayLiteral("solidTerms:encData \"");
// A header longer than this is no header of the writer's.
constexpr qsizetype headerLimit = 64 * 1024;
// The stored end after encData's closing quote, white space aside.
constexpr qsizetype tailLimit = 1024;

} // namespace

// The first stage is chosen from m_url, not from the moved-out parameter, so m_url must stay
// declared before m_stage.
EncryptedFileDecoder::EncryptedFileDecoder(QString fileUrl, QIODevice *sink, qint64 sinkHas)
    : m_url(std::move(fileUrl)), m_sink(sink), m_sinkHas(sinkHas),
      m_stage(m_url.toLower().endsWith(QStringLiteral(".ttl")) ? Stage::header : Stage::verbatim)
{
}

EncryptedFileDecoder::~EncryptedFileDecoder() = default;

void EncryptedFileDecoder::writeAll(QIODevice *sink, QByteArrayView data, const QString &fileUrl)
{
    if (!data.isEmpty() && sink->write(data.data(), data.size()) != data.size())
        throw PodError(QStringLiteral("Could not keep the contents of %1: %2").arg(fileUrl, sink->errorString()));
}

void EncryptedFileDecoder::damaged() const
{
    throw CryptoError(QStringLiteral("The encrypted file %1 is damaged.").arg(m_url));
}

void EncryptedFileDecoder::deliver(QByteArrayView plaintext)
{
    // m_position counts the plaintext of this attempt, m_sinkHas what the sink holds. With 100
    // bytes in the sink and the position at 80, a piece of 50 ends at 130: its first 20 bytes are
    // skipped and 30 written.
    const qint64 end = m_position + plaintext.size();
    if (end > m_sinkHas) {
        writeAll(m_sink, plaintext.sliced(std::max<qint64>(0, m_sinkHas - m_position)), m_url);
        m_sinkHas = end;
    }
    m_position = end;
}

void EncryptedFileDecoder::feed(QByteArrayView stored)
{
    switch (m_stage) {
    case Stage::verbatim:
        deliver(stored);
        return;
    case Stage::header:
        m_held += stored;
        readHeader();
        return;
    case Stage::key:
    case Stage::gathered:
        m_held += stored;
        return;
    case Stage::tail:
        m_held += stored;
        if (m_held.size() > tailLimit)
            damaged();
        return;
    case Stage::body:
        break;
    }
    const qsizetype quote = stored.indexOf('"');
    decode(quote < 0 ? stored : stored.first(quote));
    if (quote < 0)
        return;
    // Characters left over at the closing quote mean that the base64 was not a multiple of four
    // long.
    if (!m_base64Carry.isEmpty())
        damaged();
    m_stage = Stage::tail;
    feed(stored.sliced(quote + 1));
}

void EncryptedFileDecoder::readHeader()
{
    // Searches all that is held, not just the new piece, because the marker may be split between
    // two pieces.
    const qsizetype start = m_held.indexOf(encDataStart);
    if (start < 0) {
        if (m_held.size() > headerLimit)
            m_stage = Stage::gathered;
        return;
    }
    const qsizetype bodyAt = start + encDataStart.size();
    // The whole-file reader reads the header, with a stand-in for the data that follows.
    std::optional<KeyFiles::EncryptedFile> file;
    try {
        file = KeyFiles::readEncryptedFile(m_held.first(bodyAt) + "AAAA\" .\n", m_url);
    } catch (const PodError &) {
    }
    if (!file) {
        m_stage = Stage::gathered;
        return;
    }
    m_header = std::move(*file);
    m_header.encData.clear();
    m_held.remove(0, bodyAt);
    m_stage = Stage::key;
}

void EncryptedFileDecoder::setKey(const QByteArray &key)
{
    m_cipher = std::make_unique<AesCtrStream>(key, Crypto::fromBase64Strict(m_header.ivText), AesCtrStream::Direction::decrypt);
    // The stage changes first, or feed() would just hold the bytes again. m_held is emptied before
    // the call because the same bytes may reach the tail, which collects in m_held.
    m_stage = Stage::body;
    feed(std::exchange(m_held, {}));
}

void EncryptedFileDecoder::decode(QByteArrayView base64)
{
    if (base64.isEmpty())
        return;
    // Base64 decodes in groups of four characters; padding may only end the whole value.
    const qsizetype total = m_base64Carry.size() + base64.size();
    if (total < 4) {
        m_base64Carry += base64;
        return;
    }
    // Takes as many new characters as complete whole groups with the carry: 3 carried and 10 new
    // make 13, so 9 are taken to form 12 and 1 is carried on.
    const qsizetype taken = total / 4 * 4 - m_base64Carry.size();
    QByteArray groups = m_base64Carry;
    groups += base64.first(taken);
    m_base64Carry = base64.sliced(taken).toByteArray();
    if (m_base64Ended)
        damaged();
    m_base64Ended = groups.endsWith('=');
    deliver(m_cipher->update(Crypto::fromBase64Strict(std::move(groups))));
}

void EncryptedFileDecoder::finish()
{
    switch (m_stage) {
    case Stage::verbatim:
    case Stage::gathered:
        return;
    case Stage::header:
        // A short file without encData: whatever it is, the whole-file reader knows.
        m_stage = Stage::gathered;
        return;
    case Stage::key:
    case Stage::body:
        damaged();
    case Stage::tail:
        if (m_held.trimmed() != ".")
            damaged();
        // The cipher is closed only after the tail proved whole; what it still gives is the end of
        // the plaintext.
        deliver(m_cipher->finish());
        return;
    }
}

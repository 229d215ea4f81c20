/*
 * Gives a player pieces of a video's content by offset, whether it lies in memory, plain on the
 * server or encrypted there. open() fetches the stored file's start and end, and learnLayout()
 * works out from them the key and where the content lies within the ciphertext. read() then turns
 * a content range into a stored range, fetches it and decrypts it. When ranges or the layout do
 * not serve, open() reads the whole file and the same read() answers from memory.
 */
#include "media/preview/VideoBytes.h"

#include "library/DemoLibrary.h"
#include "media/ThumbnailCache.h"
#include "pod/crypto/Crypto.h"
#include "pod/keys/EncryptedFileDecoder.h"
#include "pod/keys/EncryptedFileFrame.h"
#include "pod/keys/PodFiles.h"
#include "pod/transport/PodSession.h"
#include "storage/PodMediaService.h"
#include "storage/StorageErrors.h"

#include <QtCore/QBuffer>

namespace {

// Enough for the stored file's header, the envelope's JSON line and the first frames; smaller
// files are read whole.
constexpr qint64 headBytes = 64 * 1024;

// The stored file's end: its trailing Turtle and the last Base64 groups of its ciphertext.
constexpr qint64 tailBytes = 4096;

struct Ranged {
    QByteArray body;
    qint64 start = 0;
    qint64 total = -1; // the stored file's size, from Content-Range; -1 when the server sent no range
};

// `range` as the Range header writes it ("0-99", "-4096"). A server without ranges, or one that
// cannot give this one, answers with total -1.
QCoro::Task<Ranged> rangedGet(std::shared_ptr<PodSession> session, QString url, QByteArray range, QString name)
{
    QCoro::Task<PodResponse> sending = session->send({"GET", QUrl(url), {{"Range", "bytes=" + range}, {"Accept", "*/*"}}, {}});
    PodResponse response = co_await sending;
    if (response.status == 200 || response.status == 416)
        co_return Ranged{std::move(response.body), 0, -1};
    if (response.status != 206)
        throw PodMediaException(PodMediaService::statusMessage(response.status, QStringLiteral("reading \"%1\"").arg(name)));
    // "bytes FROM-TO/TOTAL"
    const QByteArray contentRange = response.header("Content-Range");
    // For "bytes 0-65535/100000" the dash is at 7 and the slash at 13, which gives start 0 and
    // total 100000. An unknown total, written "*", fails the number check and is refused, as is a
    // body reaching past the total.
    const qsizetype dash = contentRange.indexOf('-');
    const qsizetype slash = contentRange.lastIndexOf('/');
    bool startOk = false;
    bool totalOk = false;
    const qint64 start = contentRange.mid(6, dash - 6).toLongLong(&startOk);
    const qint64 total = contentRange.mid(slash + 1).toLongLong(&totalOk);
    if (!contentRange.startsWith("bytes ") || dash < 0 || slash < dash || !startOk || !totalOk || total <= 0
        || start + response.body.size() > total)
        throw PodMediaException(QStringLiteral("The server answered another part of \"%1\" than was asked for.").arg(name));
    co_return Ranged{std::move(response.body), start, total};
}

std::optional<QByteArray> fromBase64(const QByteArray &text)
{
    // Aborting on errors matters: the lenient default skips foreign characters, which would shift
    // the bytes after them and hide damage.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace

std::shared_ptr<VideoBytes> VideoBytes::inMemory(QByteArray content)
{
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<VideoBytes> bytes(new VideoBytes);
    bytes->m_whole = std::move(content);
    return bytes;
}

QCoro::Task<std::shared_ptr<VideoBytes>> VideoBytes::open(MediaItem item)
{
    if (DemoLibrary::isDemoItem(item))
        co_return inMemory(DemoLibrary::read(item));
    std::shared_ptr<PodMediaService> storage = ThumbnailCache::instance().storage();
    if (!storage)
        throw PodMediaException(QStringLiteral("Sign in to open \"%1\".").arg(item.name()));
    std::shared_ptr<VideoBytes> bytes(new VideoBytes);
    bytes->m_session = storage->session();
    bytes->m_url = item.url();
    bytes->m_name = item.name();
    bytes->m_encrypted = item.encrypted();

    // The start first: its answer gives the stored size. A file smaller than that is read whole
    // (the server refuses a range past the end, and a suffix range longer than the file breaks
    // its answer's length).
    QCoro::Task<Ranged> heading = rangedGet(bytes->m_session, bytes->m_url, "0-" + QByteArray::number(headBytes - 1), item.name());
    const Ranged head = co_await heading;
    // Plain files need no layout: content offsets are stored offsets, and the total is the
    // content's size. The bytes of this first answer are dropped and read() asks for them again.
    if (head.total >= 0 && !bytes->m_encrypted) {
        bytes->m_layout.contentSize = head.total;
        co_return bytes;
    }
    bool ranged = false;
    if (head.total >= 0 && head.start == 0) {
        // With a total of 100000 this asks for "95904-99999"; a stored file of 3000 bytes is asked
        // for from 0.
        const qint64 tailFrom = std::max<qint64>(0, head.total - tailBytes);
        QCoro::Task<Ranged> tailing =
            rangedGet(bytes->m_session, bytes->m_url, QByteArray::number(tailFrom) + '-' + QByteArray::number(head.total - 1), item.name());
        const Ranged tail = co_await tailing;
        // The two ends must come from the same stored file; another total means that it was
        // replaced in between, and a layout made from both would be wrong.
        if (tail.total != head.total || tail.start != tailFrom)
            throw PodMediaException(QStringLiteral("\"%1\" changed while it was being read.").arg(item.name()));
        QCoro::Task<bool> learning = bytes->learnLayout(head.body, tail.body, tail.start, tail.total);
        ranged = co_await learning;
    }
    if (ranged)
        co_return bytes;
    // No ranges from this server, or a layout only the whole-file reader knows.
    QCoro::Task<QByteArray> reading = storage->readBytes(item);
    co_return inMemory(co_await reading);
}

// Returns false where the whole-file reader may still succeed, and throws where the key is missing
// or the bytes are damaged. After false the half-filled object is dropped by open().
QCoro::Task<bool> VideoBytes::learnLayout(QByteArray head, QByteArray tail, qint64 tailStart, qint64 total)
{
    // The stored file's header: its IV and where its key is filed.
    QBuffer nowhere;
    // The decoder serves here just to parse the header; the buffer it would write to is thrown
    // away.
    nowhere.open(QIODevice::WriteOnly);
    EncryptedFileDecoder decoder(m_url, &nowhere);
    decoder.feed(head);
    if (!decoder.needsKey())
        co_return false;
    const KeyFiles::EncryptedFile header = decoder.header();
    const EncryptedFileFrame frame = EncryptedFileFrame::of(header, m_url);
    // What the frame's head and tail leave over is the ciphertext in Base64, so a total of 10000
    // with a head of 900 and a tail of 300 leaves 8800 characters. Base64 comes in groups of four,
    // hence the check on the remainder.
    const qint64 base64Length = total - frame.head.size() - frame.tail.size();
    if (!head.startsWith(frame.head) || base64Length <= 0 || base64Length % 4 != 0)
        co_return false;
    QCoro::Task<std::optional<QByteArray>> finding = PodFiles::findFileKey(m_session, m_url, header.inheritKeyFrom);
    const std::optional<QByteArray> key = co_await finding;
    if (!key)
        throw PodMediaException(QStringLiteral("No encryption key was found for \"%1\".").arg(m_name));
    m_key = *key;
    m_iv = Crypto::fromBase64Strict(header.ivText);
    const PodMediaException damaged(QStringLiteral("The contents of \"%1\" are damaged or were not stored by Quelvio.").arg(m_name));

    // The end: the ciphertext's exact length, the padding, and the content's last Base64 group.
    const qint64 encDataStart = frame.head.size();
    // The last 64 characters, or all of them if fewer, start on a group boundary because
    // base64Length is a multiple of four. With the 8800 above, lastGroups is 8736, its place in
    // the file 9636, and with the tail starting at 5904 lastFrom is 3732.
    const qint64 lastGroups = std::max<qint64>(0, base64Length - 64);
    const qint64 lastFrom = encDataStart + lastGroups - tailStart;
    if (lastFrom < 0 || !tail.endsWith(frame.tail) || lastFrom > tail.size() - frame.tail.size())
        co_return false;
    const std::optional<QByteArray> lastCipher = fromBase64(tail.sliced(lastFrom).chopped(frame.tail.size()));
    // Four characters stand for three bytes, and the last group may hold fewer, so the exact
    // length needs the decoded end. For 216 characters, cipherFrom is 114; the last 64 decode to
    // 46 bytes if they end in "==", which gives 160, a multiple of the 16-byte block.
    const qint64 cipherFrom = lastGroups / 4 * 3;
    if (!lastCipher)
        throw damaged;
    const qint64 cipherLength = cipherFrom + lastCipher->size();
    const std::optional<QByteArray> lastPlain = EnvelopeRanges::decryptFrom(m_key, m_iv, cipherFrom, *lastCipher);
    if (cipherLength % 16 != 0 || !lastPlain || lastPlain->isEmpty())
        throw damaged;
    // The last plain byte tells how many padding bytes there are, 1 to 16. Two more characters
    // must precede them, because the content's own Base64 may end in up to two "=".
    const int padding = uchar(lastPlain->back());
    if (padding < 1 || padding > 16 || lastPlain->size() < padding + 2)
        throw damaged;
    const QByteArray contentEnd = lastPlain->chopped(padding).right(2);

    // The envelope's JSON line, from the first block on.
    const qint64 firstGroups = std::min<qint64>(base64Length, (head.size() - encDataStart) / 4 * 4);
    const std::optional<QByteArray> firstCipher = fromBase64(head.sliced(encDataStart, firstGroups));
    const std::optional<QByteArray> firstPlain = firstCipher ? EnvelopeRanges::decryptFrom(m_key, m_iv, 0, *firstCipher) : std::nullopt;
    if (!firstPlain)
        throw damaged;
    qint64 headerLength = 0;
    // A "{" cannot occur in Base64, so it marks a JSON line before the content. Without its
    // newline in this first piece the line's length stays unknown, and the file is read whole.
    if (firstPlain->startsWith('{')) {
        headerLength = firstPlain->indexOf('\n') + 1;
        if (headerLength <= 0)
            co_return false;
    }
    m_layout.encDataStart = encDataStart;
    m_layout.cipherLength = cipherLength;
    m_layout.headerLength = headerLength;
    // The decrypted text is itself Base64 of the content. A cipherLength of 160 with 9 bytes of
    // padding and a 51-byte line leaves 100 characters, or 75 bytes, less one for each "=" at the
    // end.
    m_layout.contentBase64Length = cipherLength - padding - headerLength;
    if (m_layout.contentBase64Length < 4 || m_layout.contentBase64Length % 4 != 0)
        co_return false;
    m_layout.contentSize = m_layout.contentBase64Length / 4 * 3 - contentEnd.count('=');
    co_return true;
}

QCoro::Task<QByteArray> VideoBytes::read(qint64 from, qint64 count)
{
    // Clamping makes a read past the end short or empty: of 1000 bytes, 300 asked for from 900
    // become 100, and from 1200 none.
    from = std::clamp<qint64>(from, 0, size());
    count = std::clamp<qint64>(count, 0, size() - from);
    if (count == 0)
        co_return QByteArray();
    if (m_whole)
        co_return m_whole->mid(from, count);
    if (!m_encrypted) {
        QCoro::Task<QByteArray> fetching = fetch(from, from + count);
        co_return co_await fetching;
    }
    const EnvelopeRanges::Piece piece = EnvelopeRanges::pieceFor(m_layout, from, count);
    QCoro::Task<QByteArray> fetching = fetch(piece.storedFrom, piece.storedTo);
    const QByteArray stored = co_await fetching;
    QByteArray content = EnvelopeRanges::contentOf(m_layout, piece, stored, m_key, m_iv, from, count);
    // The count was already cut to what is left, so a shorter piece means damage and not the end.
    if (content.size() != count)
        throw PodMediaException(QStringLiteral("The contents of \"%1\" are damaged.").arg(m_name));
    co_return content;
}

// `to` is exclusive while HTTP ranges include their last byte, so 0 to 100 becomes "0-99".
QCoro::Task<QByteArray> VideoBytes::fetch(qint64 from, qint64 to)
{
    const QByteArray range = QByteArray::number(from) + '-' + QByteArray::number(to - 1);
    QCoro::Task<Ranged> getting = rangedGet(m_session, m_url, range, m_name);
    Ranged got = co_await getting;
    // The answer must match exactly, or decryption would start at the wrong byte. A server that
    // stops answering ranges after open() fails the read here; there is no second fallback to the
    // whole file.
    if (got.total < 0 || got.start != from || got.body.size() != to - from)
        throw PodMediaException(QStringLiteral("The server did not answer the part of \"%1\" that was asked for.").arg(m_name));
    co_return std::move(got.body);
}

/*
 * Turns a range of content bytes into the range of stored characters to fetch, and turns those
 * characters back into the content. The caller passes the Piece from pieceFor, with the same from
 * and count, to contentOf, which undoes the layers in order: outer Base64, AES-CTR, inner Base64.
 * Each layer has its own unit (4 characters, 16 bytes, 4 characters), so each range is widened
 * outwards and the surplus cut off after decoding.
 */
#include "media/preview/EnvelopeRanges.h"

#include <openssl/evp.h>
#include <algorithm>
#include <cstring>
#include <memory>

namespace EnvelopeRanges {

Piece pieceFor(const Layout &layout, qint64 from, qint64 count)
{
    Piece piece;
    from = std::clamp<qint64>(from, 0, layout.contentSize);
    const qint64 to = std::clamp<qint64>(from + count, from, layout.contentSize);
    // With a header of 50, from 100 and count 10 in a longer file: contentFrom is 99, plainFrom 50
    // + 33 * 4 = 182, plainTo 50 + 37 * 4 = 198 and block 11, which starts at byte 176.
    piece.contentFrom = from / 3 * 3;
    piece.plainFrom = layout.headerLength + from / 3 * 4;
    piece.plainTo = std::min(layout.headerLength + (to + 2) / 3 * 4, layout.headerLength + layout.contentBase64Length);
    piece.block = piece.plainFrom / 16;
    // The Base64 group that holds the block's first byte, and the group after the last byte.
    const qint64 groupFrom = piece.block * 16 / 3;
    // Continuing that example, 176 / 3 gives group 58, so cipherFrom is 174 and the fetch covers
    // characters 232 to 264 of encData.
    piece.cipherFrom = groupFrom * 3;
    const qint64 groupTo = (std::min(piece.plainTo, layout.cipherLength) + 2) / 3;
    piece.storedFrom = layout.encDataStart + groupFrom * 4;
    piece.storedTo = layout.encDataStart + groupTo * 4;
    return piece;
}

QByteArray counterAt(const QByteArray &iv, qint64 block)
{
    QByteArray counter = iv;
    quint64 carry = quint64(block);
    for (int i = int(counter.size()) - 1; i >= 0 && carry != 0; --i) {
        const quint64 sum = quint64(uchar(counter[i])) + (carry & 0xFF);
        counter[i] = char(sum & 0xFF);
        // Carries both the unused higher bytes of the block number and the overflow of this byte.
        // Adding block 300 to a last byte of 240 leaves 28 and carries 2; a carry out of the first
        // byte is dropped.
        carry = (carry >> 8) + (sum >> 8);
    }
    return counter;
}

std::optional<QByteArray> decryptFrom(const QByteArray &key, const QByteArray &iv, qint64 offset, QByteArrayView cipher)
{
    // OpenSSL takes the key and IV as bare pointers and reads 32 and 16 bytes, so the lengths must
    // be checked first.
    if (key.size() != 32 || iv.size() != 16 || offset < 0)
        return std::nullopt;
    // The bytes before `offset` in its block are run through too, so that the counter lines up.
    const qint64 skip = offset % 16;
    QByteArray buffer(skip + cipher.size(), '\0');
    std::memcpy(buffer.data() + skip, cipher.data(), size_t(cipher.size()));
    const QByteArray counter = counterAt(iv, offset / 16);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    if (!context
        || EVP_DecryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, reinterpret_cast<const uchar *>(key.constData()),
                              reinterpret_cast<const uchar *>(counter.constData())) != 1
        || EVP_DecryptUpdate(context.get(), reinterpret_cast<uchar *>(buffer.data()), &written, reinterpret_cast<const uchar *>(buffer.constData()),
                             int(buffer.size())) != 1
        || written != buffer.size())
        return std::nullopt;
    return buffer.sliced(skip);
}

QByteArray contentOf(const Layout &layout, const Piece &piece, const QByteArray &stored, const QByteArray &key, const QByteArray &iv,
                     qint64 from, qint64 count)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || key.size() != 32 || iv.size() != 16)
        return {};
    // Drops the bytes before the block boundary, 176 - 174 = 2 in the example of pieceFor.
    const qint64 skip = piece.block * 16 - piece.cipherFrom;
    if (skip < 0 || skip > decoded.decoded.size())
        return {};
    const std::optional<QByteArray> decrypted = decryptFrom(key, iv, piece.block * 16, QByteArrayView(decoded.decoded).sliced(skip));
    if (!decrypted)
        return {};
    const QByteArray &plain = *decrypted;
    const qint64 written = plain.size();
    const qint64 start = piece.plainFrom - piece.block * 16;
    const qint64 length = piece.plainTo - piece.plainFrom;
    if (start < 0 || start + length > written)
        return {};
    const auto content = QByteArray::fromBase64Encoding(plain.sliced(start, length), QByteArray::AbortOnBase64DecodingErrors);
    if (!content)
        return {};
    // The first inner group may start up to two bytes before the wanted one: 100 - 99 = 1 in the
    // example.
    const qint64 offset = from - piece.contentFrom;
    if (offset < 0 || offset > content.decoded.size())
        return {};
    return content.decoded.sliced(offset, std::min<qint64>(count, content.decoded.size() - offset));
}

} // namespace EnvelopeRanges

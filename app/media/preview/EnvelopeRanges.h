#pragma once

#include <QtCore/QByteArray>
#include <QtGlobal>
#include <optional>

// Where the bytes of a stored video lie in its encrypted envelope, so that a player can read any
// piece of it without the rest: the stored file holds, in encData, the Base64 of the AES-CTR
// ciphertext of the envelope, whose content is itself Base64. Three bytes of content are four
// characters of envelope, and AES-CTR can start at any 16-byte block, so a range of content maps
// to one range of the stored file.
namespace EnvelopeRanges {

struct Layout {
    qint64 encDataStart = 0;        // offset in the stored file of encData's first character
    qint64 cipherLength = 0;        // bytes of ciphertext (the padded envelope)
    qint64 headerLength = 0;        // the envelope's JSON line and its line feed (0: the older form)
    qint64 contentBase64Length = 0; // characters of the content's Base64
    qint64 contentSize = 0;         // bytes of content
};

// What to fetch and how to read it for content bytes [from, from + count).
struct Piece {
    qint64 storedFrom = 0;  // first stored byte to fetch
    qint64 storedTo = 0;    // one past the last
    qint64 cipherFrom = 0;  // the ciphertext offset the fetched Base64 decodes from
    qint64 block = 0;       // the AES block the decryption starts at (cipherFrom rounded down, / 16)
    qint64 plainFrom = 0;   // the envelope offset of the content's first Base64 group
    qint64 plainTo = 0;     // one past the last envelope character needed
    qint64 contentFrom = 0; // the content offset the decoded groups start at
};

[[nodiscard]] Piece pieceFor(const Layout &layout, qint64 from, qint64 count);
// The counter block of AES-CTR at `block`: the IV plus the block number, big-endian.
[[nodiscard]] QByteArray counterAt(const QByteArray &iv, qint64 block);
// AES-256-CTR decryption of `cipher`, which starts at byte `offset` of the ciphertext. None when
// the key or IV has the wrong length.
[[nodiscard]] std::optional<QByteArray> decryptFrom(const QByteArray &key, const QByteArray &iv, qint64 offset, QByteArrayView cipher);
// The content bytes [from, from + count) out of the stored bytes fetched for pieceFor.
// `key` is the file's AES-256 key and `iv` its IV. Empty when the bytes are damaged.
[[nodiscard]] QByteArray contentOf(const Layout &layout, const Piece &piece, const QByteArray &stored, const QByteArray &key,
                                   const QByteArray &iv, qint64 from, qint64 count);

} // namespace EnvelopeRanges

// Any piece of a stored video's content read from a range of its encrypted envelope: every
// offset and length gives exactly the bytes of the whole, from the first to the last.
#include "media/preview/EnvelopeRanges.h"
#include "pod/crypto/Crypto.h"
#include "storage/MediaEnvelope.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QtTest>

// Checks the arithmetic that turns a range of a video's content into a range of the stored file
// and back. The content lies under two layers of base64 with AES-CTR between them, so a piece
// rarely starts on a boundary of all the layers. A test builds the stored text itself and compares
// each piece with the plain content.
class TestEnvelopeRanges : public QObject {
    Q_OBJECT
private slots:
    void counterCarries()
    {
        // Adding 1 to a last byte of FF must carry into the byte before it, giving 01 00 at the
        // end.
        const QByteArray iv = QByteArray(15, '\0') + '\xFF';
        QCOMPARE(EnvelopeRanges::counterAt(iv, 1).toHex(), (QByteArray(14, '\0') + QByteArray("\x01\x00", 2)).toHex());
        // With all bits set the carry runs off the front and the counter wraps to zero.
        QCOMPARE(EnvelopeRanges::counterAt(QByteArray(16, '\xFF'), 1).toHex(), QByteArray(16, '\0').toHex());
    }

    void anyPieceReadsAsTheWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("one byte") << 1 << "a.mp4";
        // 10000 = 3 * 3333 + 1, so the content's base64 ends in two padding signs; 10001 leaves 2
        // and ends in one, 30000 needs none.
        QTest::newRow("a remainder of 1") << 10000 << "clip.mp4";
        QTest::newRow("a remainder of 2") << 10001 << "Ünïcode «clip».mov";
        QTest::newRow("whole groups") << 30000 << "x.mp4";
    }
    void anyPieceReadsAsTheWhole()
    {
        QFETCH(int, size);
        QFETCH(QString, name);
        QByteArray content(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            content[i] = char(QRandomGenerator::global()->bounded(256));
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray iv = Crypto::randomBytes(16);
        const QByteArray envelope = MediaEnvelope::encode(name, content);
        const QByteArray cipher = Crypto::aesCtrEncrypt(key, iv, envelope);
        const QByteArray prefix = "@prefix solidTerms: <x#> .\n<u>\n\tsolidTerms:encData \"";
        const QByteArray stored = prefix + cipher.toBase64() + "\" .\n\n";

        EnvelopeRanges::Layout layout;
        layout.encDataStart = prefix.size();
        layout.cipherLength = cipher.size();
        // The line break belongs to the header, so the content's base64 starts exactly at
        // headerLength.
        layout.headerLength = envelope.indexOf('\n') + 1;
        layout.contentBase64Length = envelope.size() - layout.headerLength;
        layout.contentSize = size;

        // For the one-byte row several of these start at or run past the end; mid() below then
        // gives a shorter or empty result, and contentOf() must do the same.
        QList<std::pair<qint64, qint64>> reads{{0, size}, {0, 1}, {size - 1, 1}, {size / 2, 4096}, {1, 2}, {2, 17}};
        for (int i = 0; i < 200; ++i) {
            const qint64 from = QRandomGenerator::global()->bounded(size);
            reads.append({from, QRandomGenerator::global()->bounded(1, 5000)});
        }
        for (const auto &[from, count] : reads) {
            const EnvelopeRanges::Piece piece = EnvelopeRanges::pieceFor(layout, from, count);
            // The five characters after the base64 are the closing quote, a space, a dot and two
            // line breaks. storedTo is exclusive and may not go beyond that quote.
            QVERIFY(piece.storedFrom >= layout.encDataStart && piece.storedTo <= stored.size() - 5);
            // Just the requested slice is passed on, so a piece that is too short cannot be hidden
            // by the rest of the file.
            const QByteArray got = EnvelopeRanges::contentOf(layout, piece, stored.sliced(piece.storedFrom, piece.storedTo - piece.storedFrom),
                                                             key, iv, from, count);
            QCOMPARE(got.toHex(), content.mid(from, count).toHex());
        }
    }
};

QTEST_GUILESS_MAIN(TestEnvelopeRanges)
#include "tst_enveloperanges.moc"

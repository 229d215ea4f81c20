#include "pod/crypto/Crypto.h"
#include "pod/crypto/CryptoError.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/EncryptedFileDecoder.h"
#include "pod/keys/EncryptedFileFrame.h"
#include "pod/keys/EncryptingSource.h"
#include "pod/keys/KeyFiles.h"

#include <QtCore/QBuffer>
#include <QtTest/QtTest>

namespace {

const QString fileUrl = QStringLiteral("http://localhost:3000/alice/quelvio/data/photo.jpg.enc.ttl");
constexpr qint64 piece = EncryptingSource::pieceBytes;

std::unique_ptr<QIODevice> bufferOf(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    return buffer;
}

// Everything the device gives, read in pieces of an awkward size.
QByteArray readAll(QIODevice &device, qint64 step)
{
    QByteArray all;
    QByteArray buffer(step, Qt::Uninitialized);
    for (qint64 read; (read = device.read(buffer.data(), step)) > 0;)
        all += buffer.first(read);
    return all;
}

struct Decoded {
    QByteArray plaintext;
    KeyFiles::EncryptedFile header;
};

// Feeds the stored bytes in pieces of `step`, handing over the key when it is asked for.
Decoded decode(const QByteArray &stored, const QByteArray &key, qint64 step, const QString &url = fileUrl)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EncryptedFileDecoder decoder(url, &sink);
    for (qint64 at = 0; at < stored.size(); at += step) {
        decoder.feed(QByteArrayView(stored).sliced(at, std::min(step, stored.size() - at)));
        if (decoder.needsKey())
            decoder.setKey(key);
    }
    decoder.finish();
    if (decoder.isGathered())
        return {decoder.takeGathered(), {}};
    return {sink.data(), decoder.header()};
}

} // namespace

class TestEncryptedStreams : public QObject {
    Q_OBJECT
private slots:
    // Written a piece at a time, a file is the same bytes as written whole, and reads back a
    // piece at a time; the sizes cross the AES block, base64's groups and the writer's pieces.
    void streamedFilesMatchWholeFiles_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("inheritKeyFrom");
        const QString plain = "quelvio/data/photo.jpg.enc.ttl";
        for (const qint64 size : {0LL, 1LL, 2LL, 3LL, 15LL, 16LL, 17LL, 47LL, 48LL, 49LL, piece - 1, piece, piece + 1,
                                  2 * piece + 50, 3LL << 20})
            QTest::addRow("%lld bytes", size) << size << plain << QString();
        QTest::newRow("folder key") << piece + 7 << plain << "quelvio/data/";
        // Values the exact layout cannot hold go through the Turtle writer.
        QTest::newRow("path to escape, small") << 5LL << "quelvio/data/\"quoted\" \\ été.enc.ttl" << QString();
        QTest::newRow("path to escape, large") << piece + 3 << "quelvio/data/\"quoted\" \\ été.enc.ttl" << "quelvio/dätä/";
    }

    void streamedFilesMatchWholeFiles()
    {
        QFETCH(qint64, size);
        QFETCH(QString, path);
        QFETCH(QString, inheritKeyFrom);
        const QByteArray plaintext = Crypto::randomBytes(int(size));
        const QByteArray key = Crypto::randomBytes(32), iv = Crypto::randomBytes(16);
        const KeyFiles::EncryptedFile header{path, iv.toBase64(), inheritKeyFrom, {}};
        KeyFiles::EncryptedFile whole = header;
        whole.encData = Crypto::toBase64(Crypto::aesCtrEncrypt(key, iv, plaintext));
        const QByteArray expected = KeyFiles::writeEncryptedFile(whole, fileUrl);

        EncryptingSource source(key, iv, EncryptedFileFrame::of(header, fileUrl), bufferOf(plaintext), size);
        QCOMPARE(source.storedSize(), expected.size());
        const QByteArray stored = readAll(source, 7777);
        QCOMPARE(stored.size(), expected.size());
        QVERIFY(stored == expected);

        for (const qint64 step : {1000LL, 65536LL + 3}) {
            const Decoded decoded = decode(expected, key, step);
            QCOMPARE(decoded.plaintext.size(), plaintext.size());
            QVERIFY(decoded.plaintext == plaintext);
            QCOMPARE(decoded.header.path, path);
            QCOMPARE(decoded.header.inheritKeyFrom, inheritKeyFrom);
        }
    }

    // A plaintext device that gives other than the promised bytes fails the read with the reason.
    void wrongSizedContentFails_data()
    {
        QTest::addColumn<qint64>("given");
        QTest::addColumn<qint64>("promised");
        QTest::addColumn<QString>("reason");
        QTest::newRow("short") << 100LL << 101LL << "the data ended after 100 of 101 bytes";
        QTest::newRow("short by a piece") << piece << 2 * piece << QString("the data ended after %1 of %2 bytes").arg(piece).arg(2 * piece);
        QTest::newRow("long") << 101LL << 100LL << "the data goes on past its 100 bytes";
    }

    void wrongSizedContentFails()
    {
        QFETCH(qint64, given);
        QFETCH(qint64, promised);
        QFETCH(QString, reason);
        const QByteArray iv = Crypto::randomBytes(16);
        EncryptingSource source(Crypto::randomBytes(32), iv, EncryptedFileFrame::of({"quelvio/data/a.ttl", iv.toBase64(), {}, {}}, fileUrl),
                                bufferOf(Crypto::randomBytes(int(given))), promised);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        qint64 read = 0;
        while ((read = source.read(buffer.data(), buffer.size())) > 0) {
        }
        QCOMPARE(read, -1);
        QCOMPARE(source.errorString(), reason);
    }

    // Damage anywhere in the encrypted data is an error, never short or wrong content.
    void damagedFilesFail_data()
    {
        QTest::addColumn<QByteArray>("stored");
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray stored = sealed(key, Crypto::randomBytes(1000));
        const qsizetype data = stored.indexOf("encData \"") + 9;
        const qsizetype end = stored.lastIndexOf('"');
        QTest::newRow("cut in the data") << stored.first(data + 400);
        QTest::newRow("cut before the end") << stored.first(end + 1);
        QTest::newRow("a block short") << stored.first(end - 24) + stored.sliced(end);
        QTest::newRow("padding inside") << stored.first(data + 8) + "AA==" + stored.sliced(data + 12);
        QTest::newRow("not base64") << stored.first(data + 8) + "A*AA" + stored.sliced(data + 12);
        QTest::newRow("more after the end") << stored.first(end + 3) + "<#more> <#is> \"here\".\n";
        m_key = key;
    }

    void damagedFilesFail()
    {
        QFETCH(QByteArray, stored);
        QVERIFY_THROWS_EXCEPTION(CryptoError, decode(stored, m_key, 100));
    }

    // What is not an encrypted file in the writer's layout goes to the whole-file reader, and a
    // file that is no Turtle goes through as it is.
    void otherFilesPassOrGather_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("gathered");
        QTest::newRow("plain Turtle") << fileUrl << QByteArray("<#a> <#b> \"c\".\n") << true;
        QTest::newRow("encData of another subject")
            << fileUrl << QByteArray("@prefix solidTerms: <" + KeyFiles::termsNamespace().toUtf8() + "> .\n<#other> solidTerms:iv \"AAAA\" ; solidTerms:encData \"AAAA\" .\n")
            << true;
        QTest::newRow("a picture") << "http://localhost:3000/alice/quelvio/data/photo.jpg" << Crypto::randomBytes(300000) << false;
    }

    void otherFilesPassOrGather()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, stored);
        QFETCH(bool, gathered);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        EncryptedFileDecoder decoder(url, &sink);
        for (qint64 at = 0; at < stored.size(); at += 4096)
            decoder.feed(QByteArrayView(stored).sliced(at, std::min<qint64>(4096, stored.size() - at)));
        QVERIFY(!decoder.needsKey());
        decoder.finish();
        QCOMPARE(decoder.isGathered(), gathered);
        QVERIFY((gathered ? decoder.takeGathered() : sink.data()) == stored);
    }

    // A read that starts again after an answer cut short writes only what the sink lacks.
    void restartWritesOnlyWhatIsMissing()
    {
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray plaintext = Crypto::randomBytes(int(3 * piece));
        const QByteArray stored = sealed(key, plaintext);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        EncryptedFileDecoder first(fileUrl, &sink);
        first.feed(QByteArrayView(stored).first(stored.size() / 2));
        first.setKey(key);
        QVERIFY(first.sinkHas() > piece);
        EncryptedFileDecoder second(fileUrl, &sink, first.sinkHas());
        second.feed(stored);
        second.setKey(key);
        second.finish();
        QVERIFY(sink.data() == plaintext);
    }

private:
    static QByteArray sealed(const QByteArray &key, const QByteArray &plaintext)
    {
        const QByteArray iv = Crypto::randomBytes(16);
        return KeyFiles::writeEncryptedFile({"quelvio/data/photo.jpg.enc.ttl", iv.toBase64(), {}, Crypto::toBase64(Crypto::aesCtrEncrypt(key, iv, plaintext))},
                                            fileUrl);
    }

    QByteArray m_key;
};

QTEST_GUILESS_MAIN(TestEncryptedStreams)
#include "tst_encryptedstreams.moc"

#include "pod/crypto/Crypto.h"
#include "pod/crypto/CryptoError.h"
#include "pod/crypto/RsaKey.h"

#include <QtTest/QtTest>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray lastCounter = QByteArray::fromHex("ffffffffffffffffffffffffffffffff");

EVP_PKEY *publicKeyOf(const QByteArray &publicPem)
{
    EVP_PKEY *pkey = nullptr;
    OSSL_DECODER_CTX *decoder =
        OSSL_DECODER_CTX_new_for_pkey(&pkey, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    const auto *bytes = reinterpret_cast<const unsigned char *>(publicPem.constData());
    size_t length = size_t(publicPem.size());
    OSSL_DECODER_from_data(decoder, &bytes, &length);
    OSSL_DECODER_CTX_free(decoder);
    return pkey;
}

bool verifyRs256(const QByteArray &publicPem, const QByteArray &data, const QByteArray &signature)
{
    EVP_PKEY *pkey = publicKeyOf(publicPem);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const bool ok = pkey && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, pkey) == 1 &&
                    EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                                     size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                                     size_t(data.size())) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return ok;
}

// The same public key in SubjectPublicKeyInfo form, as other tools write it.
QByteArray spkiPemOf(const QByteArray &publicPem)
{
    EVP_PKEY *pkey = publicKeyOf(publicPem);
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, pkey);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    const QByteArray pem(data, int(length));
    BIO_free(bio);
    EVP_PKEY_free(pkey);
    return pem;
}

} // namespace

class TestCrypto : public QObject {
    Q_OBJECT
private slots:
    // Expected values come from the openssl and argon2 command-line tools, not from this code.
    void knownAnswers()
    {
        QCOMPARE(Crypto::aesCtrEncrypt(key, lastCounter, "hello, pod").toHex(), QByteArray("81fc8871238b50aa3ce3177d5b8951e8"));
        // The counter wraps as one 128-bit number into the second block.
        QCOMPARE(Crypto::aesCtrEncrypt(key, lastCounter, QByteArray(20, 'x')).toHex(),
                 QByteArray("91e19c6534df08a22bff690325f72f968ae878ce264593dca5ff9666d1227b8c"));
        QCOMPARE(Crypto::aesCbcEncrypt(key, QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100"), "hello, pod").toHex(),
                 QByteArray("4df586547c62abf8724b844fc651f881"));
        QCOMPARE(Crypto::argon2id("correct horse", "0123456789abcdef").toHex(),
                 QByteArray("5919bc295a9495f8fc74a237e5147c81bdc3e1bd8f5ca9a22ddf13c3b0d067ee"));
        // RFC 5869, test case 1.
        QCOMPARE(Crypto::hkdfSha256(QByteArray(22, '\x0b'), QByteArray::fromHex("000102030405060708090a0b0c"),
                                    QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9"), 42)
                     .toHex(),
                 QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
        QCOMPARE(Crypto::sha224("abc").toHex(), QByteArray("23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"));
    }

    void roundTrips_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {0, 1, 15, 16, 17, 1000})
            QTest::addRow("%d bytes", size) << size;
    }

    void roundTrips()
    {
        QFETCH(int, size);
        const QByteArray plaintext = Crypto::randomBytes(size);
        const QByteArray iv = Crypto::randomBytes(Crypto::ivBytes);
        const QByteArray ctr = Crypto::aesCtrEncrypt(key, iv, plaintext);
        QCOMPARE(ctr.size(), (size / 16 + 1) * 16);
        QCOMPARE(Crypto::aesCtrDecrypt(key, iv, ctr), plaintext);
        QCOMPARE(Crypto::aesCbcDecrypt(key, iv, Crypto::aesCbcEncrypt(key, iv, plaintext)), plaintext);
    }

    void damagedCiphertextIsAnError_data()
    {
        QTest::addColumn<QByteArray>("ciphertext");
        const QByteArray good = Crypto::aesCtrEncrypt(key, lastCounter, QByteArray(16, 'a'));
        QByteArray flipped = good;
        flipped[flipped.size() - 1] = char(flipped.back() ^ 0xff);
        QTest::newRow("truncated") << good.left(20);
        QTest::newRow("last byte changed") << flipped;
        QTest::newRow("empty") << QByteArray();
    }

    void damagedCiphertextIsAnError()
    {
        QFETCH(QByteArray, ciphertext);
        QVERIFY_THROWS_EXCEPTION(CryptoError, (void)Crypto::aesCtrDecrypt(key, lastCounter, ciphertext));
    }

    // Stored values are decoded in place by OpenSSL, which is laxer than the format allows.
    void base64IsStrict_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("no padding") << QByteArray("AAEC") << true;
        QTest::newRow("one pad") << QByteArray("aGk=") << true;
        QTest::newRow("two pads") << QByteArray("YQ==") << true;
        QTest::newRow("two groups") << QByteArray("aGVsbG8=") << true;
        QTest::newRow("missing padding") << QByteArray("aGk") << false;
        QTest::newRow("space inside") << QByteArray("aG k=") << false;
        QTest::newRow("leading space") << QByteArray(" aGk") << false;
        QTest::newRow("trailing newline") << QByteArray("aGk\n") << false;
        QTest::newRow("pad inside") << QByteArray("a=k=") << false;
        QTest::newRow("pad before a group") << QByteArray("aGk=aGk=") << false;
        QTest::newRow("three pads") << QByteArray("a===") << false;
        QTest::newRow("url alphabet") << QByteArray("a-_=") << false;
    }

    void base64IsStrict()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(CryptoError, (void)Crypto::fromBase64Strict(text));
            return;
        }
        const QByteArray decoded = Crypto::fromBase64Strict(text);
        QCOMPARE(decoded, QByteArray::fromBase64(text));
        QCOMPARE(Crypto::toBase64(decoded), text);
    }

    void base64MatchesQt()
    {
        for (int size = 0; size < 70; ++size) {
            const QByteArray data = Crypto::randomBytes(size);
            QCOMPARE(Crypto::toBase64(data), data.toBase64());
            QCOMPARE(Crypto::fromBase64Strict(data.toBase64()), data);
        }
    }

    void wrongSizesAndBase64AreErrors()
    {
        QVERIFY_THROWS_EXCEPTION(CryptoError, (void)Crypto::aesCtrEncrypt(key.left(16), lastCounter, "x"));
        QVERIFY_THROWS_EXCEPTION(CryptoError, (void)Crypto::aesCtrEncrypt(key, lastCounter.left(8), "x"));
        QVERIFY_THROWS_EXCEPTION(CryptoError, (void)Crypto::fromBase64Strict("not base64!"));
        QCOMPARE(Crypto::fromBase64Strict("aGk="), QByteArray("hi"));
        QVERIFY(Crypto::constantTimeEquals("abc", "abc"));
        QVERIFY(!Crypto::constantTimeEquals("abc", "abd"));
        QVERIFY(!Crypto::constantTimeEquals("abc", "abcd"));
    }

    void rsaKeysRoundTrip()
    {
        const RsaKey generated = RsaKey::generate();
        const QByteArray publicPem = generated.publicPem();
        QVERIFY(publicPem.startsWith("-----BEGIN RSA PUBLIC KEY-----"));

        const RsaKey reread = RsaKey::fromPrivatePem(generated.privatePem());
        const QByteArray signature = reread.signRs256("payload");
        QCOMPARE(signature.size(), 256);
        QVERIFY(verifyRs256(publicPem, "payload", signature));
        QVERIFY(!verifyRs256(publicPem, "payload!", signature));

        // A published key reads back from either body form.
        const QByteArray trimmed = RsaKey::trimPublicPem(publicPem);
        QVERIFY(!trimmed.contains('-') && !trimmed.contains('\n'));
        QCOMPARE(RsaKey::fromPublishedKey(trimmed).publicJwk(), generated.publicJwk());
        const QByteArray spki = spkiPemOf(publicPem);
        QVERIFY(spki.startsWith("-----BEGIN PUBLIC KEY-----"));
        QCOMPARE(RsaKey::fromPublishedKey(RsaKey::trimPublicPem(spki)).publicJwk(), generated.publicJwk());

        const QByteArray secret = Crypto::randomBytes(32);
        QCOMPARE(reread.decryptPkcs1(RsaKey::fromPublishedKey(trimmed).encryptPkcs1(secret)), secret);

        const QJsonObject jwk = QJsonDocument::fromJson(generated.publicJwk()).object();
        QCOMPARE(jwk.value("kty").toString(), QString("RSA"));
        QCOMPARE(jwk.value("e").toString(), QString("AQAB"));
        QCOMPARE(jwk.value("alg").toString(), QString("RS256"));
        QVERIFY(generated.publicJwk().startsWith("{\"kty\":\"RSA\",\"n\":"));
    }

    void badPemIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(CryptoError, (void)RsaKey::fromPrivatePem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
        QVERIFY_THROWS_EXCEPTION(CryptoError, (void)RsaKey::fromPublishedKey("bm90IGEga2V5"));
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"

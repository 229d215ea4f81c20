#include "pod/crypto/Crypto.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/transport/DpopProof.h"
#include "pod/transport/ServerClock.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUuid>
#include <QtTest/QtTest>

namespace {

QJsonObject part(const QByteArray &proof, int index)
{
    const QByteArray encoded = proof.split('.').at(index);
    return QJsonDocument::fromJson(QByteArray::fromBase64(encoded, QByteArray::Base64UrlEncoding)).object();
}

} // namespace

class TestDpop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_keys = DpopKeyManager::generateNow(); }

    void htu_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("htu");
        QTest::newRow("explicit port, query and fragment dropped")
            << "http://localhost:3000/alice/a.ttl?x=1#frag" << "http://localhost:3000/alice/a.ttl";
        QTest::newRow("no port stays without one") << "https://pod.example/alice/" << "https://pod.example/alice/";
        QTest::newRow("reserved characters encoded as the server does")
            << "http://localhost:3000/alice/a,b:c@d+e;f=g.jpg" << "http://localhost:3000/alice/a%2Cb%3Ac%40d%2Be%3Bf%3Dg.jpg";
        QTest::newRow("marks left alone") << "http://localhost:3000/alice/(x)'~*!.jpg" << "http://localhost:3000/alice/(x)'~*!.jpg";
        QTest::newRow("needless escapes decoded") << "http://localhost:3000/alice/%41%20b.jpg" << "http://localhost:3000/alice/A%20b.jpg";
    }

    void htu()
    {
        QFETCH(QString, url);
        QFETCH(QString, htu);
        QCOMPARE(DpopProof::htuOf(QUrl(url)), htu);
    }

    void proofCarriesTheFixedMembers()
    {
        const DpopKeyManager &keys = *m_keys;
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000).addMSecs(600);
        const QByteArray proof = DpopProof::make(keys, QUrl("http://localhost:3000/alice/x?y"), "get", "token", now);
        QCOMPARE(proof.count('.'), 2);
        QVERIFY(QByteArray::fromBase64(proof.split('.')[0], QByteArray::Base64UrlEncoding)
                    .startsWith("{\"alg\":\"RS256\",\"typ\":\"dpop+jwt\",\"jwk\":{\"kty\":\"RSA\""));
        const QJsonObject header = part(proof, 0);
        QCOMPARE(header.value("jwk").toObject().value("alg").toString(), QString("RS256"));
        const QJsonObject payload = part(proof, 1);
        QCOMPARE(payload.value("htu").toString(), QString("http://localhost:3000/alice/x"));
        QCOMPARE(payload.value("htm").toString(), QString("GET"));
        QCOMPARE(payload.value("iat").toInteger(), 1'800'000'001); // rounded to the nearest second
        QCOMPARE(payload.value("ath").toString(), QString::fromLatin1(Crypto::base64Url(Crypto::sha256("token"))));
        QCOMPARE(QUuid::fromString(payload.value("jti").toString()).version(), QUuid::Random);

        const QByteArray again = DpopProof::make(keys, QUrl("http://localhost:3000/alice/x"), "GET", "token", now);
        QVERIFY(part(again, 1).value("jti") != payload.value("jti"));
    }

    void tokenEndpointProofHasNoAth()
    {
        const QByteArray proof = DpopProof::make(*m_keys, QUrl("http://localhost:3000/.oidc/token"), "POST", {}, QDateTime::currentDateTimeUtc());
        QVERIFY(!part(proof, 1).contains("ath"));
    }

    void restoredKeyKeepsItsIdentity()
    {
        const QByteArray jwk = m_keys->publicJwk();
        const auto restored = DpopKeyManager::restore(m_keys->privatePem(), m_keys->publicPem());
        QCOMPARE(restored->publicJwk(), jwk);
        QCOMPARE(restored->signingKey().privatePem(), m_keys->privatePem());
    }

    void clockFollowsTheServer()
    {
        ServerClock clock;
        const QDateTime sent = QDateTime::currentDateTimeUtc();
        // The server answered 30 s ahead of the middle of a 2 s round trip.
        clock.record(sent.addSecs(31), sent, sent.addSecs(2), "http://localhost:3000/");
        QCOMPARE(clock.offsetMsecs(), 30'000);
        QVERIFY(std::abs(clock.now().msecsTo(QDateTime::currentDateTimeUtc().addSecs(30))) < 1000);
        QCOMPARE(ServerClock::parseHttpDate("Tue, 15 Dec 2026 04:20:00 GMT"), QDateTime(QDate(2026, 12, 15), QTime(4, 20), Qt::UTC));
        QVERIFY(!ServerClock::parseHttpDate("yesterday").isValid());
    }

private:
    std::shared_ptr<const DpopKeyManager> m_keys;
};

QTEST_GUILESS_MAIN(TestDpop)
#include "tst_dpop.moc"

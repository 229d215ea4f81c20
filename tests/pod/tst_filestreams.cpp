#include "FaultInjection.h"
#include "PodTestServer.h"
#include "pod/crypto/Crypto.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/ClientCredentialsSession.h"
#include "pod/keys/EncryptingSource.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QBuffer>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

using QuelvioTest::Fault;
using QuelvioTest::runTask;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QuelvioTest::Fault)

namespace {

// What the pod holds after a failed or retried write.
enum class Held { old, fresh, part };

constexpr qint64 piece = EncryptingSource::pieceBytes;

// Text as a media envelope holds it: base64, no line breaks.
QByteArray contentOf(qint64 size)
{
    return Crypto::randomBytes(int(size)).toBase64().left(size);
}

PodFiles::ContentSource sourceOf(const QByteArray &content)
{
    return [content]() -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(content);
        return buffer;
    };
}

QCoro::Task<> writeStream(PodSessionPtr session, QString path, QByteArray content, PodFiles::WriteOptions options = {})
{
    options.overwrite = true;
    QCoro::Task<> writing = PodFiles::writeStream(session, path, sourceOf(content), content.size(), options);
    co_await writing;
}

QByteArray readStream(PodSessionPtr session, const QString &path)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    runTask(PodFiles::readStream(session, path, &sink), 60s);
    return sink.data();
}

QByteArray readWhole(PodSessionPtr session, const QString &path)
{
    return runTask(PodFiles::readPod(session, path)).toUtf8();
}

void writeWhole(PodSessionPtr session, const QString &path, const QByteArray &content, const QString &inheritKeyFrom = {})
{
    PodFiles::WriteOptions options;
    options.overwrite = true;
    options.inheritKeyFrom = inheritKeyFrom;
    runTask(PodFiles::writePod(session, path, QString::fromLatin1(content), options), 60s);
}

// How a read reports the part of an upload that a server kept.
QString damaged(const QString &url)
{
    return QString("The encrypted file %1 is damaged.").arg(url);
}

// The row's name as a file name, so each row has a file of its own.
QString rowFile(const QString &folder)
{
    return folder + QString::fromUtf8(QTest::currentDataTag()).toLower().replace(QRegularExpression("[^a-z0-9]+"), "-") + ".enc.ttl";
}

} // namespace

Q_DECLARE_METATYPE(Held)

class TestFileStreams : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setAppDirName("quelvio");
        QNetworkAccessManager network;
        const QuelvioTest::PodAccount account = runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "streams"));
        m_session = AuthDataManager::openSession(runTask(ClientCredentialsSession::signIn({account.webId, account.clientId, account.clientSecret})));
        runTask(KeyManager::of(m_session).initPodKeys("correct horse battery staple"));
        m_proxy.emplace();
    }

    void cleanupTestCase()
    {
        runTask(KeyManager::of(m_session).clear());
        m_session->end();
    }

    void cleanup()
    {
        m_proxy->clear();
        m_session->http().setTimeoutCap(0);
    }

    // Streamed and whole reads and writes meet in the same stored bytes, in every combination.
    void roundTrips_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("streamedWrite");
        QTest::addColumn<bool>("streamedRead");
        QTest::addColumn<QString>("inheritKeyFrom");
        for (const qint64 size : {0LL, 1LL, 17LL, piece + 1, 3LL << 20}) {
            QTest::addRow("%lld bytes, streamed to whole", size) << size << true << false << QString();
            QTest::addRow("%lld bytes, whole to streamed", size) << size << false << true << QString();
        }
        QTest::newRow("streamed both ways") << 2 * piece + 5 << true << true << QString();
        QTest::newRow("folder key, streamed to whole") << piece + 3 << true << false << QString("streams/keyed/");
        QTest::newRow("folder key, whole to streamed") << piece + 3 << false << true << QString("streams/keyed/");
    }

    void roundTrips()
    {
        QFETCH(qint64, size);
        QFETCH(bool, streamedWrite);
        QFETCH(bool, streamedRead);
        QFETCH(QString, inheritKeyFrom);
        const QString path = rowFile("streams/round-trips/");
        const QByteArray content = contentOf(size);
        PodFiles::WriteOptions options;
        options.inheritKeyFrom = inheritKeyFrom;
        if (streamedWrite)
            runTask(writeStream(m_session, path, content, options), 60s);
        else
            writeWhole(m_session, path, content, inheritKeyFrom);
        const QByteArray read = streamedRead ? readStream(m_session, path) : readWhole(m_session, path);
        QCOMPARE(read.size(), content.size());
        QVERIFY(read == content);
    }

    // What the pod holds after a fault is what the server made of what reached it: the old file,
    // the new one, or, when the upload was cut off in its body, whatever part of it the server
    // kept (Community Solid Server keeps part when it overwrites), which reads as a failure, never
    // as content. A retry restarts the upload with a fresh proof.
    void writeFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("requests");
        QTest::addColumn<Held>("held");
        QTest::newRow("reset once") << Fault::reset().times(1) << QString() << 2 << Held::fresh;
        QTest::newRow("answer lost") << Fault::applyThenDrop().times(1) << QString() << 2 << Held::fresh;
        QTest::newRow("reset twice") << Fault::reset().times(2) << "PodUnreachableError" << 2 << Held::old;
        QTest::newRow("refused") << Fault::respond(500, {}, "boom") << "PodError" << 1 << Held::old;
        QTest::newRow("hangs") << Fault::hang() << "PodUnreachableError" << 1 << Held::old;
        QTest::newRow("applied, answer hangs") << Fault::applyThenHang() << "PodUnreachableError" << 1 << Held::fresh;
        QTest::newRow("body cut off twice") << Fault::cutBody().times(2) << "PodUnreachableError" << 2 << Held::part;
    }

    void writeFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, failure);
        QFETCH(int, requests);
        QFETCH(Held, held);
        const QString path = rowFile("streams/faults/");
        const QString url = generateResourceUrlFromPath(PathType::relativeToData, path, true, m_session->webId());
        const QByteArray old = contentOf(piece + 11), fresh = contentOf(2 * piece + 5);
        writeWhole(m_session, path, old);
        const QByteArray oldStored = runTask(PodResources::getResource(m_session, url));
        const int rule = m_proxy->addRule("PUT", QUrl(url), fault);
        m_session->http().setTimeoutCap(1500);

        QString found;
        try {
            runTask(writeStream(m_session, path, fresh), 45s);
        } catch (const PodError &error) {
            found = error.className();
        }
        QCOMPARE(found, failure);
        // The server may still be at work after the client has given up: each fault has taken
        // effect only once the proxy counts it.
        QVERIFY(m_proxy->waitForHit(rule, fault.rule().value("times").toInt(requests), 30s));
        const QList<QuelvioTest::SeenRequest> seen = m_proxy->seen(rule);
        QCOMPARE(seen.size(), requests);
        if (requests == 2)
            QVERIFY(seen[0].header("DPoP") != seen[1].header("DPoP"));
        m_proxy->clear();
        m_session->http().setTimeoutCap(0);
        if (held == Held::part) {
            // The cut requests reach the server's storage after the proxy has cut them.
            QTRY_VERIFY_WITH_TIMEOUT(runTask(PodResources::getResource(m_session, url)) != oldStored, 30'000);
            try {
                readWhole(m_session, path);
                QFAIL("part of an upload read as content");
            } catch (const PodError &error) {
                QCOMPARE(error.message(), damaged(url));
            }
        } else {
            QVERIFY(readWhole(m_session, path) == (held == Held::fresh ? fresh : old));
        }
    }

    // A new file is stored only where none is, by the server's own check: a file someone else
    // stored there after this write looked stays as it is, and this write's own earlier attempt,
    // whose answer was lost, counts as stored.
    void aNewFileNeverReplacesOneThere_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("someoneElseFirst");
        for (const bool streamed : {true, false}) {
            QTest::addRow("%s, someone else's file", streamed ? "streamed" : "whole") << streamed << true;
            QTest::addRow("%s, own answer lost", streamed ? "streamed" : "whole") << streamed << false;
        }
    }

    void aNewFileNeverReplacesOneThere()
    {
        QFETCH(bool, streamed);
        QFETCH(bool, someoneElseFirst);
        const QString path = rowFile("streams/new/");
        const QString url = generateResourceUrlFromPath(PathType::relativeToData, path, true, m_session->webId());
        const QByteArray theirs = contentOf(piece + 7), mine = contentOf(2 * piece + 3);
        if (someoneElseFirst) {
            writeWhole(m_session, path, theirs);
            // This write looked before theirs arrived.
            m_proxy->addRule("HEAD", QUrl(url), Fault::respond(404));
        } else {
            m_proxy->addRule("PUT", QUrl(url), Fault::applyThenDrop().times(1));
        }
        QString failure;
        try {
            if (streamed)
                runTask(PodFiles::writeStream(m_session, path, sourceOf(mine), mine.size()), 45s);
            else
                runTask(PodFiles::writePod(m_session, path, QString::fromLatin1(mine)), 45s);
        } catch (const PodError &error) {
            failure = error.message();
        }
        m_proxy->clear();
        QVERIFY2(failure.contains("already exists") == someoneElseFirst, qPrintable(failure));
        QVERIFY(readWhole(m_session, path) == (someoneElseFirst ? theirs : mine));
    }

    // A file this installation holds no key for (another installation's, not yet filed), stored
    // after this write looked, refuses the write; the key the write made does not stay filed as
    // if it were that file's.
    void aRefusedWriteLeavesNoKeyForTheFileThere_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::newRow("streamed") << true;
        QTest::newRow("whole") << false;
    }

    void aRefusedWriteLeavesNoKeyForTheFileThere()
    {
        QFETCH(bool, streamed);
        const QString path = rowFile("streams/keyless/");
        const QString url = generateResourceUrlFromPath(PathType::relativeToData, path, true, m_session->webId());
        const QByteArray theirs = contentOf(99), mine = contentOf(piece + 5);
        runTask(PodResources::putResource(m_session, url, sourceOf(theirs), theirs.size(), ResourceContentType::turtleText));
        m_proxy->addRule("HEAD", QUrl(url), Fault::respond(404).times(1));
        QVERIFY_THROWS_EXCEPTION(PodError, streamed ? runTask(PodFiles::writeStream(m_session, path, sourceOf(mine), mine.size()), 45s)
                                                    : runTask(PodFiles::writePod(m_session, path, QString::fromLatin1(mine)), 45s));
        QVERIFY(!runTask(KeyManager::of(m_session).getIndividualKey(url)).has_value());
        QCOMPARE(runTask(PodResources::getResource(m_session, url)), theirs);
    }

    // A server that refuses a body as too large, in its own terms, is reported in the user's.
    void refusedAsTooLarge_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("413") << Fault::respond(413, {}, "Payload Too Large") << true;
        QTest::newRow("lock expired while parsing")
            << Fault::respond(500, {{"Content-Type", "application/json"}},
                              R"({"name":"InternalServerError","message":"Lock expired after 6000ms","statusCode":500})")
            << true;
        QTest::newRow("another failure") << Fault::respond(500, {}, "boom") << false;
    }
    void refusedAsTooLarge()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, tooLarge);
        const QString path = rowFile("streams/large/");
        const QString url = generateResourceUrlFromPath(PathType::relativeToData, path, true, m_session->webId());
        m_proxy->addRule("PUT", QUrl(url), fault);
        QString message;
        try {
            runTask(writeStream(m_session, path, contentOf(piece + 3)), 45s);
        } catch (const PodError &error) {
            message = error.message();
        }
        m_proxy->clear();
        QCOMPARE(message.startsWith("The server refused this file because it is too large for it ("), tooLarge);
        QVERIFY(!message.isEmpty());
    }

    // Content that runs short fails the write with the reason. The upload has then been cut off in
    // its body: the pod holds the old file until the server has taken in what reached it, and then
    // the part it kept, which reads as damaged. Nothing else ever reads back.
    void shortContentFailsTheWrite()
    {
        const QString path = "streams/short.enc.ttl";
        const QByteArray old = contentOf(1000), fresh = contentOf(piece + 100);
        writeWhole(m_session, path, old);
        try {
            runTask(PodFiles::writeStream(m_session, path, sourceOf(fresh), fresh.size() + 1, {.overwrite = true}), 45s);
            QFAIL("a short upload succeeded");
        } catch (const PodError &error) {
            QVERIFY2(error.message().contains(QString("the data ended after %1 of %2 bytes").arg(fresh.size()).arg(fresh.size() + 1)),
                     qPrintable(error.text()));
        }
        try {
            QVERIFY(readWhole(m_session, path) == old);
        } catch (const PodError &error) {
            QCOMPARE(error.message(), damaged(generateResourceUrlFromPath(PathType::relativeToData, path, true, m_session->webId())));
        }
    }

    // An answer cut short is read again with a fresh proof, and the sink gets each byte once.
    void readRetriesAfterAnAnswerCutShort()
    {
        const QString path = "streams/cut-short.enc.ttl";
        const QByteArray content = contentOf(3 * piece + 1);
        runTask(writeStream(m_session, path, content), 60s);
        const int rule = m_proxy->addRule("GET", QUrl(generateResourceUrlFromPath(PathType::relativeToData, path, true, m_session->webId())),
                                          Fault::truncateAnswer().times(1));
        const QByteArray read = readStream(m_session, path);
        const QList<QuelvioTest::SeenRequest> seen = m_proxy->seen(rule);
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0].header("DPoP") != seen[1].header("DPoP"));
        QCOMPARE(read.size(), content.size());
        QVERIFY(read == content);
    }

    // Files that are not encrypted read as they are, as readPod reads them.
    void plainFilesReadAsTheyAre_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("plain Turtle") << "streams/plain.ttl" << QByteArray("<#a> <#b> \"c\".\n");
        QTest::newRow("text") << "streams/plain.txt" << contentOf(piece + 9);
    }

    void plainFilesReadAsTheyAre()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        runTask(PodFiles::writePod(m_session, path, QString::fromLatin1(content), {.encrypted = false, .overwrite = true}));
        QVERIFY(readStream(m_session, path) == content);
        QVERIFY(readWhole(m_session, path) == content);
    }

private:
    PodSessionPtr m_session;
    std::optional<QuelvioTest::FaultProxy> m_proxy;
};

QTEST_GUILESS_MAIN(TestFileStreams)
#include "tst_filestreams.moc"

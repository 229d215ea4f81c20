// Rewrites of documents that must never be lost, with every kind of failure on the way, on the
// real pod server behind the fault proxy: a server that keeps part of a body cut off by a dropped
// connection, answers that are lost, writers that die. Afterwards the document is always its
// former or its new version, whole, and no record of the rewrite is left once it is settled.
#include "FaultInjection.h"
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/GuardedRewrite.h"
#include "pod/keys/RewriteRecord.h"
#include "pod/resources/PodPaths.h"

#include <QtTest/QtTest>

using QuelvioTest::Fault;
using QuelvioTest::runTask;
using RewriteRecord::Outcome;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QuelvioTest::Fault)
Q_DECLARE_METATYPE(QuelvioTest::Fault::Cut)
Q_DECLARE_METATYPE(RewriteRecord::Outcome)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// A document of many statements, so that a cut can fall between two of them.
QByteArray document(const QString &tag, int statements)
{
    QByteArray text;
    for (int i = 0; i < statements; ++i)
        text += QStringLiteral("<#entry%1> <#holds> \"%2 %1\" .\n").arg(i).arg(tag).toUtf8();
    return text;
}

std::optional<QByteArray> storedBytes(const PodSessionPtr &session, const QString &url)
{
    const std::optional<GuardedRewrite::Stored> stored = runTask(GuardedRewrite::fetch(session, url));
    return stored ? std::optional(stored->bytes) : std::nullopt;
}

// A write past the guard, as another installation's upload reaches the server.
int rawPut(const PodSessionPtr &session, const QString &url, const QByteArray &body, const QByteArray &etag = {})
{
    PodRequest request{"PUT", QUrl(url), {{"Content-Type", "text/turtle"}}, body};
    if (!etag.isEmpty())
        request.headers.append({"If-Match", etag});
    return runTask(session->send(request)).status;
}

std::optional<QByteArray> pendingRecord(const GrantTestPods::User &user, const QString &path)
{
    return storedBytes(user.session, user.url(RewriteRecord::pathFor(path)));
}

// Faults of an upload, each caught once, on the document's own PUT.
QList<std::pair<const char *, Fault>> uploadFaults()
{
    return {
        {"cut off mid-statement", Fault::cutBody(Fault::Cut::half)},
        {"cut off after a statement", Fault::cutBody(Fault::Cut::statement)},
        {"applied, answer lost", Fault::applyThenDrop()},
        {"applied, no answer", Fault::applyThenHang()},
        {"refused", Fault::respond(500)},
        {"never arrives", Fault::reset().times(3)},
        {"hangs", Fault::hang()},
    };
}

} // namespace

class TestGuardedRewrite : public QObject {
    Q_OBJECT
    GrantTestPods::User m_user;
    int m_documents = 0;

    QString freshPath() { return QStringLiteral("quelvio/encryption/doc%1.ttl").arg(++m_documents); }

private slots:
    void initTestCase()
    {
        setAppDirName("quelvio");
        m_user = GrantTestPods::createUser("rewrite", "a security key");
    }

    void judgesWhatACutLeaves_data()
    {
        QTest::addColumn<bool>("formerExists");
        QTest::addColumn<std::optional<QByteArray>>("stored");
        QTest::addColumn<Outcome>("expected");
        QTest::addColumn<bool>("byWriter");
        const QByteArray former = document("former", 10);
        const QByteArray written = document("new", 12);
        QTest::newRow("the new version") << true << std::optional(written) << Outcome::written << false;
        QTest::newRow("the former version") << true << std::optional(former) << Outcome::untouched << false;
        QTest::newRow("half of the new one") << true << std::optional(written.left(written.size() / 2)) << Outcome::damaged << false;
        QTest::newRow("the new one up to a statement") << true << std::optional(written.left(written.indexOf(" .\n", 200) + 3)) << Outcome::damaged << false;
        QTest::newRow("empty") << true << std::optional(QByteArray()) << Outcome::damaged << false;
        QTest::newRow("the former one put back in part") << true << std::optional(former.left(former.size() - 1)) << Outcome::damaged << false;
        QTest::newRow("someone else's, longer") << true << std::optional(document("other", 20)) << Outcome::replaced << false;
        QTest::newRow("deleted since") << true << std::optional<QByteArray>() << Outcome::replaced << false;
        QTest::newRow("new file, not written") << false << std::optional<QByteArray>() << Outcome::untouched << false;
        QTest::newRow("new file, whole") << false << std::optional(written) << Outcome::written << false;
        QTest::newRow("new file, cut") << false << std::optional(written.left(7)) << Outcome::damaged << false;
        // Only the writer knows what it sent: a shorter version by someone else is not its cut.
        QTest::newRow("someone else's, shorter, by the writer") << true << std::optional(document("other", 3)) << Outcome::replaced << true;
        QTest::newRow("half of the new one, by the writer") << true << std::optional(written.left(written.size() / 2)) << Outcome::damaged << true;
    }

    void judgesWhatACutLeaves()
    {
        QFETCH(bool, formerExists);
        QFETCH(std::optional<QByteArray>, stored);
        QFETCH(Outcome, expected);
        QFETCH(bool, byWriter);
        const QString url = "http://localhost:3000/alice/quelvio/encryption/rewrites/x.ttl";
        const RewriteRecord::Record described = RewriteRecord::describe(
            "quelvio/data/names.json.enc.ttl", formerExists ? std::optional(document("former", 10)) : std::nullopt, document("new", 12));
        // What is judged is the record as read back.
        const std::optional<RewriteRecord::Record> record = RewriteRecord::read(RewriteRecord::write(described, url), url);
        QVERIFY(record);
        QCOMPARE(record->writer, described.writer);
        QCOMPARE(RewriteRecord::judge(*record, stored, byWriter ? std::optional(document("new", 12)) : std::nullopt), expected);
    }

    // A record cut off while it was written never passes for one: the document was not touched.
    void aDamagedRecordReadsAsNone()
    {
        const QString url = "http://localhost:3000/alice/quelvio/encryption/rewrites/x.ttl";
        const QString text = RewriteRecord::write(RewriteRecord::describe("quelvio/x.ttl", document("former", 40), document("new", 3)), url);
        const int formerAt = text.indexOf("formerData");
        for (const int length : {0, 40, formerAt + 200, int(text.size()) - 5})
            QVERIFY2(!RewriteRecord::read(text.left(length), url), qPrintable(QString::number(length)));
        QString tampered = text;
        tampered[formerAt + 30] = tampered[formerAt + 30] == u'A' ? u'B' : u'A';
        QVERIFY(!RewriteRecord::read(tampered, url));
    }

    void everyFaultLeavesOneWholeVersion_data()
    {
        QTest::addColumn<bool>("formerExists");
        QTest::addColumn<Fault>("fault");
        for (const auto &[what, fault] : uploadFaults()) {
            QTest::addRow("rewrite, %s", what) << true << fault;
            QTest::addRow("first version, %s", what) << false << fault;
        }
    }

    void everyFaultLeavesOneWholeVersion()
    {
        QFETCH(bool, formerExists);
        QFETCH(Fault, fault);
        const QString path = freshPath();
        const QString url = m_user.url(path);
        const QByteArray former = document("former", 60);
        const QByteArray written = document("new", 61);
        std::optional<GuardedRewrite::Stored> before;
        if (formerExists) {
            QVERIFY(runTask(GuardedRewrite::replace(m_user.session, url, std::nullopt, former)));
            before = runTask(GuardedRewrite::fetch(m_user.session, url));
        }

        QuelvioTest::FaultProxy proxy;
        proxy.addRule("PUT", QUrl(url), fault.nth(1));
        m_user.session->http().setTimeoutCap(2000);
        std::optional<QByteArray> result;
        QString failure;
        try {
            result = runTask(GuardedRewrite::replace(m_user.session, url, before, written), 30s);
        } catch (const QuelvioError &error) {
            failure = error.text();
        }
        m_user.session->http().setTimeoutCap(0);
        proxy.clear();

        if (result)
            QCOMPARE(storedBytes(m_user.session, url), std::optional(written));
        // A broken connection leaves its record for the next write or unlock, as the server may
        // still store part of the body after the writer gave up.
        runTask(GuardedRewrite::settleAll(AuthDataManager::openSession(m_user.session->engine())));
        QCOMPARE(storedBytes(m_user.session, url), result ? std::optional(written) : formerExists ? std::optional(former) : std::nullopt);
        QCOMPARE(pendingRecord(m_user, path), std::nullopt);
        // What a refusal says: the write may be tried again from what is stored now.
        if (!result && failure.isEmpty()) {
            const std::optional<GuardedRewrite::Stored> now = runTask(GuardedRewrite::fetch(m_user.session, url));
            QVERIFY(runTask(GuardedRewrite::replace(m_user.session, url, now, written)));
            QCOMPARE(storedBytes(m_user.session, url), std::optional(written));
        }
    }

    // The writer dies after the cut: nothing it would have done to repair it happens. The next
    // unlock (any installation's) puts the former version back and leaves no record.
    void aWriterThatDiesIsSettledAtTheNextUnlock_data()
    {
        QTest::addColumn<Fault::Cut>("cut");
        QTest::newRow("mid-statement") << Fault::Cut::half;
        QTest::newRow("after a statement") << Fault::Cut::statement;
    }

    void aWriterThatDiesIsSettledAtTheNextUnlock()
    {
        QFETCH(Fault::Cut, cut);
        const QString path = freshPath();
        const QString url = m_user.url(path);
        const QByteArray former = document("former", 60);
        QVERIFY(runTask(GuardedRewrite::replace(m_user.session, url, std::nullopt, former)));
        const std::optional<GuardedRewrite::Stored> before = runTask(GuardedRewrite::fetch(m_user.session, url));

        QuelvioTest::FaultProxy proxy;
        proxy.addRule("PUT", QUrl(url), Fault::cutBody(cut).nth(1));
        // Dead: every later request about the document or its record goes nowhere.
        proxy.addRule("", QUrl(url), Fault::respond(503));
        proxy.addRule("", QUrl(m_user.url(RewriteRecord::pathFor(path))), Fault::respond(503).nth(2).times(0));
        QVERIFY_THROWS_EXCEPTION(QuelvioError, runTask(GuardedRewrite::replace(m_user.session, url, before, document("new", 70)), 30s));
        proxy.clear();
        // The server stores what it got of the body in its own time.
        QTRY_VERIFY2(storedBytes(m_user.session, url) != std::optional(former), "the cut did not reach the server");
        QVERIFY(pendingRecord(m_user, path));

        const PodSessionPtr next = AuthDataManager::openSession(m_user.session->engine());
        runTask(GuardedRewrite::settleAll(next));
        QCOMPARE(storedBytes(next, url), std::optional(former));
        QCOMPARE(pendingRecord(m_user, path), std::nullopt);
    }

    // Another installation's rewrite is pending: a writer settles it before it writes, and
    // starts again from what is stored then. A pending writer whose record was settled that way
    // is refused rather than writing unguarded.
    void aPendingRewriteIsSettledBeforeTheNext()
    {
        const QString path = freshPath();
        const QString url = m_user.url(path);
        const QString recordUrl = m_user.url(RewriteRecord::pathFor(path));
        const QByteArray former = document("former", 30);
        QVERIFY(runTask(GuardedRewrite::replace(m_user.session, url, std::nullopt, former)));
        const QByteArray elsewhere = document("elsewhere", 31);
        // The other writer's record, and its upload cut off.
        const RewriteRecord::Record record = RewriteRecord::describe(path, former, elsewhere);
        QCOMPARE(rawPut(m_user.session, recordUrl, RewriteRecord::write(record, recordUrl).toUtf8()), 201);
        QVERIFY(rawPut(m_user.session, url, elsewhere.left(700)) < 300);
        const std::optional<GuardedRewrite::Stored> damaged = runTask(GuardedRewrite::fetch(m_user.session, url));

        QCOMPARE(runTask(GuardedRewrite::replace(m_user.session, url, damaged, document("mine", 40))), std::nullopt);
        const std::optional<GuardedRewrite::Stored> settled = runTask(GuardedRewrite::fetch(m_user.session, url));
        QCOMPARE(settled->bytes, former);
        QVERIFY(runTask(GuardedRewrite::replace(m_user.session, url, settled, document("mine", 40))));
        QCOMPARE(storedBytes(m_user.session, url), std::optional(document("mine", 40)));
        QCOMPARE(pendingRecord(m_user, path), std::nullopt);

        // A writer still at work elsewhere: its record is there, its upload not yet.
        const std::optional<GuardedRewrite::Stored> mine = runTask(GuardedRewrite::fetch(m_user.session, url));
        QCOMPARE(rawPut(m_user.session, recordUrl, RewriteRecord::write(RewriteRecord::describe(path, mine->bytes, elsewhere), recordUrl).toUtf8()), 201);
        QCOMPARE(runTask(GuardedRewrite::replace(m_user.session, url, mine, document("third", 41))), std::nullopt);
        QCOMPARE(rawPut(m_user.session, url, elsewhere, mine->etag), 412);
        QCOMPARE(storedBytes(m_user.session, url), std::optional(document("mine", 40)));
        QCOMPARE(pendingRecord(m_user, path), std::nullopt);
    }

    // The rewrite that held the document finished between refusing this one's record and this
    // one looking at it: the caller is asked to start again from what is stored.
    void aRewriteFinishedMeanwhileAsksToStartAgain()
    {
        const QString path = freshPath();
        const QString url = m_user.url(path);
        QVERIFY(runTask(GuardedRewrite::replace(m_user.session, url, std::nullopt, document("former", 30))));
        const std::optional<GuardedRewrite::Stored> before = runTask(GuardedRewrite::fetch(m_user.session, url));

        QuelvioTest::FaultProxy proxy;
        proxy.addRule("PUT", QUrl(m_user.url(RewriteRecord::pathFor(path))), Fault::respond(412).nth(1));
        QCOMPARE(runTask(GuardedRewrite::replace(m_user.session, url, before, document("mine", 40))), std::nullopt);
        proxy.clear();

        const std::optional<GuardedRewrite::Stored> now = runTask(GuardedRewrite::fetch(m_user.session, url));
        QVERIFY(runTask(GuardedRewrite::replace(m_user.session, url, now, document("mine", 40))));
        QCOMPARE(storedBytes(m_user.session, url), std::optional(document("mine", 40)));
        QCOMPARE(pendingRecord(m_user, path), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestGuardedRewrite)
#include "tst_guardedrewrite.moc"

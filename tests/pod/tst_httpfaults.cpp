/*
 * Sends requests through a signed-in session to a real pod server, with a proxy in between that
 * spoils chosen ones, and checks what the caller gets, how many requests arrive and what the
 * server holds afterwards. initTestCase makes the account, the session and the proxy that the
 * tests share. Each test first writes its file unhindered, expecting 201 for a new one, and only
 * then adds the rule for the fault, so that the preparation is not caught by it. Rows keep apart
 * by folder or file names taken from their tags, and cleanup() drops the rules after each row.
 */
#include "FaultInjection.h"
#include "PodTestServer.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/ClientCredentialsSession.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodResources.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

using QuelvioTest::Fault;
using QuelvioTest::runTask;
using namespace std::chrono_literals;

// QtTest stores table cells by meta type, so both types have to be declared before addColumn and
// QFETCH can carry them.
Q_DECLARE_METATYPE(QuelvioTest::Fault)
Q_DECLARE_METATYPE(ResourceStatus)

namespace {

// The session of the test's user.
PodSessionPtr &session()
{
    // A static inside the function is built on the first call, not before main. It is empty until
    // signIn() and again after signOut(), and send() uses it without asking, so requests belong
    // between the two.
    static PodSessionPtr signedIn;
    return signedIn;
}

// Blocks in runTask until the credentials are accepted, then opens the shared session from the
// result. A refused sign-in throws before the old value is replaced.
void signIn(const QuelvioTest::PodAccount &account)
{
    session() = AuthDataManager::openSession(
        runTask(ClientCredentialsSession::signIn({account.webId, account.clientId, account.clientSecret})));
}

void signOut()
{
    // The session is ended while the pointer still holds it; after the reset there is nothing left
    // to call.
    session()->end();
    session().reset();
}

// Passes on the session's task without awaiting it, so the caller decides when to wait: at once
// through runTask, or later with other requests under way.
QCoro::Task<PodResponse> send(PodRequest request)
{
    return session()->send(std::move(request));
}

PodRequest get(const QString &url)
{
    return {"GET", QUrl(url), {}, {}};
}

PodRequest put(const QString &url, const QByteArray &contentType, const QByteArray &body)
{
    return {"PUT", QUrl(url), {{"Content-Type", contentType}}, body};
}

// A request that changes the file to say "new" (POST makes it in its folder, from its name), or
// reads or deletes it. The folder has to exist.
PodRequest requestOn(const QByteArray &method, const QString &file)
{
    // PUT replaces the whole text, so "old" is gone afterwards.
    if (method == "PUT")
        return put(file, "text/turtle", "<#new> <#is> \"new\".");
    // The request goes to the folder, not to the file: ".../post-reset-once/file.ttl" becomes a
    // POST to ".../post-reset-once/" with the Slug "file.ttl". A rule meant to catch it therefore
    // has to be set on the request's own url.
    if (method == "POST") {
        const qsizetype slash = file.lastIndexOf(u'/');
        return {"POST", QUrl(file.left(slash + 1)),
                {{"Content-Type", "text/turtle"}, {"Slug", file.mid(slash + 1).toUtf8()},
                 {"Link", "<http://www.w3.org/ns/ldp#Resource>; rel=\"type\""}},
                "<#new> <#is> \"new\"."};
    }
    // The update only adds a statement: the old one stays beside it, which is why results are
    // searched for "new" rather than compared whole.
    if (method == "PATCH")
        return {"PATCH", QUrl(file), {{"Content-Type", "application/sparql-update"}}, "INSERT DATA { <#new> <#is> \"new\". }"};
    // GET, HEAD and DELETE need neither headers nor a body.
    return {method, QUrl(file), {}, {}};
}

// The row's name as a path segment, so each row has files of its own.
QString rowSegment()
{
    // "GET, reset once" becomes "get-reset-once": a run of other characters, here the comma and
    // the space, gives one dash. Tags that differ only in case or punctuation would share a
    // segment, and the 201 expected for a new file would then fail.
    return QString::fromUtf8(QTest::currentDataTag()).toLower().replace(QRegularExpression("[^a-z0-9]+"), "-");
}

// The class part of an error's text form, or nothing when the task succeeded.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    // The task's value is dropped. Errors are caught by their base class, but className() names
    // the actual one, so tables can tell PodUnreachableError from PodError. The 45 s leave room
    // for the pod layer's own 30 s time-out to be reported first.
    try {
        runTask(std::move(task), 45s);
        return {};
    } catch (const QuelvioError &error) {
        return error.className();
    }
}

} // namespace

class TestHttpFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Needed only while the account is made; the requests under test go through the session.
        QNetworkAccessManager network;
        m_account = runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "faults"));
        signIn(m_account);
        // Ends in a slash, as the tests append folder and file names directly. The folders below
        // it come into being with the first PUT into them.
        m_base = m_account.podRoot + "faults/";
        // Built here rather than with the test object, so that the account and the sign-in are
        // done before there is a proxy.
        m_proxy.emplace();
    }

    void cleanupTestCase() { signOut(); }

    // QtTest calls this after each data row, also when a failed check has left the test early, so
    // a leftover fault cannot reach the next row.
    void cleanup() { m_proxy->clear(); }

    // A connection failure is retried once, with a fresh proof, for the methods that may be
    // repeated; a lost answer counts as one too, though the server has applied the request.
    void retries_data()
    {
        QTest::addColumn<QByteArray>("method");
        // Each fault says by times() how many requests it spoils. With one, the repeat gets
        // through; with two, the repeat fails as well.
        QTest::addColumn<Fault>("fault");
        // The answer or error, and how many requests reached the proxy.
        QTest::addColumn<QString>("outcome");
        // Judged by what the server holds at the end, not by what the caller was told: a POST
        // whose answer is lost reports an error and has still made its file.
        QTest::addColumn<bool>("applied");
        // Qt resends a HEAD by itself, with the same proof: expected to fail (see below).
        QTest::addColumn<bool>("resentByQt");
        QTest::newRow("GET, reset once") << QByteArray("GET") << Fault::reset().times(1) << "HTTP 200; requests: 2" << false << false;
        QTest::newRow("HEAD, reset once") << QByteArray("HEAD") << Fault::reset().times(1) << "HTTP 200; requests: 2" << false << true;
        // 205 and not 201, because the file was there before the PUT.
        QTest::newRow("PUT, reset once") << QByteArray("PUT") << Fault::reset().times(1) << "HTTP 205; requests: 2" << true << false;
        QTest::newRow("DELETE, reset once") << QByteArray("DELETE") << Fault::reset().times(1) << "HTTP 205; requests: 2" << true << false;
        // The server has seen the first proof: the retry gets the file only with a fresh one.
        QTest::newRow("GET, answer cut short") << QByteArray("GET") << Fault::truncateAnswer().times(1) << "HTTP 200; requests: 2" << false << false;
        // Both attempts are spent, so the error reaches the caller; a third request would show as
        // "requests: 3".
        QTest::newRow("GET, reset twice") << QByteArray("GET") << Fault::reset().times(2) << "PodUnreachableError; requests: 2" << false << false;
        QTest::newRow("HEAD, reset twice") << QByteArray("HEAD") << Fault::reset().times(2) << "PodUnreachableError; requests: 2" << false << true;
        QTest::newRow("PUT, reset twice") << QByteArray("PUT") << Fault::reset().times(2) << "PodUnreachableError; requests: 2" << false << false;
        // POST and PATCH stop after one request: the client cannot tell a request that never
        // arrived from one whose answer was lost, and repeating the latter could apply the change
        // twice.
        QTest::newRow("POST, reset once") << QByteArray("POST") << Fault::reset().times(1) << "PodUnreachableError; requests: 1" << false << false;
        QTest::newRow("PATCH, reset once") << QByteArray("PATCH") << Fault::reset().times(1) << "PodUnreachableError; requests: 1" << false << false;
        QTest::newRow("GET, answer lost") << QByteArray("GET") << Fault::applyThenDrop().times(1) << "HTTP 200; requests: 2" << false << false;
        QTest::newRow("HEAD, answer lost") << QByteArray("HEAD") << Fault::applyThenDrop().times(1) << "HTTP 200; requests: 2" << false << true;
        QTest::newRow("PUT, answer lost") << QByteArray("PUT") << Fault::applyThenDrop().times(1) << "HTTP 205; requests: 2" << true << false;
        // The first DELETE removed the file, so the repeat finds nothing and answers 404, although
        // the deletion has taken effect.
        QTest::newRow("DELETE, answer lost") << QByteArray("DELETE") << Fault::applyThenDrop().times(1) << "HTTP 404; requests: 2" << true << false;
        QTest::newRow("POST, answer lost") << QByteArray("POST") << Fault::applyThenDrop().times(1) << "PodUnreachableError; requests: 1" << true << false;
        QTest::newRow("PATCH, answer lost") << QByteArray("PATCH") << Fault::applyThenDrop().times(1) << "PodUnreachableError; requests: 1" << true << false;
    }

    void retries()
    {
        QFETCH(QByteArray, method);
        QFETCH(Fault, fault);
        QFETCH(QString, outcome);
        QFETCH(bool, applied);
        QFETCH(bool, resentByQt);
        const QString folder = m_base + "retries/" + rowSegment() + "/";
        const QString file = folder + "file.ttl";
        const QByteArray old = "<#old> <#is> \"old\".";
        // For POST the folder is made by a neighbour file. Writing file.ttl itself would take the
        // name that the POST asks for, and the reading at the end would find the old text.
        QCOMPARE(runTask(send(put(method == "POST" ? folder + "other.ttl" : file, "text/turtle", old))).status, 201);
        const PodRequest request = requestOn(method, file);
        // The url is the request's, which for POST is the folder.
        const int rule = m_proxy->addRule(method, request.url, fault);

        QString found;
        QByteArray body;
        try {
            const PodResponse response = runTask(send(request));
            found = "HTTP " + QString::number(response.status);
            body = response.body;
        } catch (const PodError &error) {
            // Any PodError is turned into text, so that an answer and a failure can be held
            // against the same column.
            found = error.className();
        }
        // A copy, taken before the rules are cleared below.
        const QList<QuelvioTest::SeenRequest> seen = m_proxy->seen(rule);
        found += "; requests: " + QString::number(seen.size());
        // The expectation covers just the next check, the one on the proofs, and Abort ends the
        // row there: the HEAD rows do not get as far as comparing the outcome. If the proofs did
        // differ, the row would fail as an unexpected pass.
        if (resentByQt)
            QEXPECT_FAIL("", "Qt resends a request by itself when the connection closes before the answer, with the "
                             "same DPoP proof, unless its body cannot be rewound; Qt takes no body for HEAD, and a HEAD "
                             "sent as a custom verb waits for a body that never comes",
                         Abort);
        // Every attempt is signed afresh: the server treats a proof it has seen as anonymous.
        QVERIFY(seen.size() < 2 || seen[0].header("DPoP") != seen[1].header("DPoP"));
        QCOMPARE(found, outcome);
        if (method == "GET" && found.startsWith("HTTP"))
            QCOMPARE(body, old);
        // The reading below is a GET on the same file, which a rule for GET would match too.
        m_proxy->clear();
        const PodResponse after = runTask(send(get(file)));
        // A deletion shows as 404, the other changes as "new" in the text. After GET and HEAD the
        // file still says "old", which gives false as their rows expect.
        QCOMPARE(method == "DELETE" ? after.status == 404 : after.body.contains("new"), applied);
    }

    // Redirects are followed by hand, within the pod's own origin only.
    void redirects_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        // Where Location points: the target's path alone, or on this origin.
        QTest::addColumn<QString>("origin");
        // The method that reaches the target, or nothing when the redirect is refused.
        QTest::addColumn<QByteArray>("arrives");
        // m_base is set by now: QtTest runs initTestCase before it asks for a test's data.
        const QUrl base(m_base);
        const QString pod = "http://localhost:" + QString::number(base.port());
        QTest::newRow("302, relative") << QByteArray("GET") << 302 << QString() << QByteArray("GET");
        QTest::newRow("301, same origin") << QByteArray("GET") << 301 << pod << QByteArray("GET");
        QTest::newRow("307 keeps PUT and its body") << QByteArray("PUT") << 307 << pod << QByteArray("PUT");
        QTest::newRow("303 turns POST into GET") << QByteArray("POST") << 303 << QString() << QByteArray("GET");
        QTest::newRow("308 to another host") << QByteArray("GET") << 308 << "http://127.0.0.1:" + QString::number(base.port()) << QByteArray();
        QTest::newRow("302 to another port") << QByteArray("GET") << 302 << QString("http://localhost:1") << QByteArray();
        QTest::newRow("302 to https") << QByteArray("GET") << 302 << "https://localhost:" + QString::number(base.port()) << QByteArray();
    }

    void redirects()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QString, origin);
        QFETCH(QByteArray, arrives);
        const QString folder = m_base + "redirects/" + rowSegment() + "/";
        const QString source = folder + "from.txt";
        const QString target = folder + "to.txt";
        QCOMPARE(runTask(send(put(source, "text/plain", "from"))).status, 201);
        QCOMPARE(runTask(send(put(target, "text/plain", "to"))).status, 201);
        // "to.txt" has to be resolved against the source's folder; the other rows give the origin
        // followed by the target's full path.
        const QString location = origin.isEmpty() ? "to.txt" : origin + QUrl(target).path();
        m_proxy->addRule(method, QUrl(source), Fault::respond(status, {{"Location", location.toUtf8()}}).times(1));
        // A plain Fault() spoils nothing and only records what arrives. No method is named,
        // because a 303 changes it on the way.
        const int arrived = m_proxy->addRule({}, QUrl(target), Fault());
        const PodRequest request{method, QUrl(source), {{"Content-Type", "text/plain"}}, method == "GET" ? "" : "new"};

        if (arrives.isEmpty()) {
            try {
                runTask(send(request));
                QFAIL("a redirect to another origin was followed");
            } catch (const PodError &error) {
                // The message quotes Location as it was sent, so the refused address can be
                // recognised.
                QCOMPARE(error.message(), QString("The pod sent %1 to %2, which is not followed.").arg(source, location));
            }
            // The error alone would not show that nothing was sent; the target must not have been
            // asked at all.
            QVERIFY(m_proxy->seen(arrived).isEmpty());
            return;
        }
        const PodResponse response = runTask(send(request));
        QVERIFY2(response.status >= 200 && response.status < 300, QByteArray::number(response.status));
        const QList<QuelvioTest::SeenRequest> seen = m_proxy->seen(arrived);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].method, arrives);
        // Read back past the proxy's rules: a followed PUT carries its body.
        const QByteArray content = arrives == "GET" ? response.body : runTask(send(get(target))).body;
        // After a 303 the POST's body is dropped, so the target still says "to"; only the followed
        // PUT has changed it.
        QCOMPARE(content, arrives == "PUT" ? QByteArray("new") : QByteArray("to"));
    }

    void redirectLimit_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<bool>("followed");
        QTest::newRow("five") << 5 << true;
        QTest::newRow("six") << 6 << false;
    }

    void redirectLimit()
    {
        QFETCH(int, redirects);
        QFETCH(bool, followed);
        const QString file = m_base + "redirect-limit/" + rowSegment() + ".txt";
        QCOMPARE(runTask(send(put(file, "text/plain", "here"))).status, 201);
        // The file redirects to itself as often as the row says and is then served. With five, the
        // sixth request gets the text; with six, the sixth request is answered by one redirect too
        // many.
        const int rule = m_proxy->addRule("GET", QUrl(file), Fault::respond(302, {{"Location", file.toUtf8()}}).times(redirects));
        try {
            QCOMPARE(runTask(send(get(file))).body, QByteArray("here"));
            // Reached when an answer came, so the row "six" fails here if the limit is not kept.
            QVERIFY(followed);
        } catch (const PodError &error) {
            QVERIFY2(!followed, qPrintable(error.text()));
            QCOMPARE(error.message(), QString("The pod sent %1 to %1, which is not followed.").arg(file));
        }
        // The first request counts as well: five redirects followed make six requests. A refused
        // chain stops after the same number, without asking again.
        QCOMPARE(m_proxy->seen(rule).size(), followed ? redirects + 1 : PodHttpClient::maxRedirects + 1);
    }

    // Every request gives up once nothing has arrived for its time-out, and says so.
    void timeouts_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("applied");
        QTest::newRow("GET hangs") << QByteArray("GET") << Fault::hang() << false << false;
        // Unlike a reset, a time-out is not followed by a second attempt, even for PUT.
        QTest::newRow("PUT hangs") << QByteArray("PUT") << Fault::hang() << false << false;
        QTest::newRow("POST hangs") << QByteArray("POST") << Fault::hang() << false << false;
        // The server stored the text before its answer got stuck, so the caller sees a failure and
        // the file is new all the same.
        QTest::newRow("PUT applied, answer hangs") << QByteArray("PUT") << Fault::applyThenHang() << false << true;
        QTest::newRow("GET slow, within the time-out") << QByteArray("GET") << Fault::delay(400ms) << true << false;
        QTest::newRow("PUT slow, within the time-out") << QByteArray("PUT") << Fault::delay(400ms) << true << true;
    }

    void timeouts()
    {
        QFETCH(QByteArray, method);
        QFETCH(Fault, fault);
        QFETCH(bool, succeeds);
        QFETCH(bool, applied);
        // Well above the 400 ms of the slow rows and far below the pod layer's 30 s, which keeps
        // the hanging rows short.
        constexpr int timeout = 1500;
        const QString folder = m_base + "timeouts/" + rowSegment() + "/";
        const QString file = folder + "file.ttl";
        QCOMPARE(runTask(send(put(method == "POST" ? folder + "other.ttl" : file, "text/turtle", "<#old> <#is> \"old\"."))).status, 201);
        PodRequest request = requestOn(method, file);
        request.timeoutMsecs = timeout;
        m_proxy->addRule(method, request.url, fault);

        QElapsedTimer clock;
        clock.start();
        try {
            // The outer limit of 4500 ms ends the test if the request's own time-out does not
            // work.
            const PodResponse response = runTask(send(request), std::chrono::milliseconds(3 * timeout));
            QVERIFY2(succeeds, "an answer came");
            QVERIFY2(response.status >= 200 && response.status < 300, QByteArray::number(response.status));
        } catch (const PodUnreachableError &error) {
            QVERIFY2(!succeeds, qPrintable(error.text()));
            // Qt's timers may fire up to 5 % early.
            QVERIFY2(clock.elapsed() >= timeout * 0.95, qPrintable(QString::number(clock.elapsed())));
            // Only the start is compared, as the reason after the colon comes from the network
            // layer.
            QVERIFY(error.message().startsWith("Could not reach " + request.url.toString() + ": "));
        }
        // Only the one attempt waited.
        QVERIFY2(clock.elapsed() < 2 * timeout, qPrintable(QString::number(clock.elapsed())));
        // Without this the reading below would hang in the row "GET hangs", whose rule is on the
        // same file and method.
        m_proxy->clear();
        QCOMPARE(runTask(send(get(file))).body.contains("new"), applied);
    }

    // Only a definite 404 means absent: every other refusal or failure is an error, or an
    // unknown status, never "absent".
    void absentOnlyOn404_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<ResourceStatus>("status");
        // The class of getResource's error.
        QTest::addColumn<QString>("readFailure");
        QTest::newRow("the file itself") << Fault() << ResourceStatus::exist << QString();
        // The file does exist in every row, so "absent" is right only where the proxy itself says
        // 404.
        QTest::newRow("404") << Fault::respond(404) << ResourceStatus::notExist << "ResourceNotExistException";
        QTest::newRow("401") << Fault::respond(401, {{"WWW-Authenticate", "DPoP"}}) << ResourceStatus::unknown << "PodError";
        QTest::newRow("403") << Fault::respond(403) << ResourceStatus::forbidden << "AccessForbiddenException";
        QTest::newRow("500") << Fault::respond(500, {}, "boom") << ResourceStatus::unknown << "PodError";
        QTest::newRow("503") << Fault::respond(503, {{"Retry-After", "1"}}) << ResourceStatus::unknown << "PodError";
        QTest::newRow("reset") << Fault::reset() << ResourceStatus::unknown << "PodUnreachableError";
        // The pod layer's own 30 s time-out: the three calls below wait for it together.
        QTest::newRow("time-out") << Fault::hang() << ResourceStatus::unknown << "PodUnreachableError";
    }

    void absentOnlyOn404()
    {
        QFETCH(Fault, fault);
        QFETCH(ResourceStatus, status);
        QFETCH(QString, readFailure);
        const QString file = m_base + "statuses/" + rowSegment() + ".txt";
        QCOMPARE(runTask(send(put(file, "text/plain", "here"))).status, 201);
        // Without a method or a count the rule meets both status checks, the reading and any
        // repeats.
        m_proxy->addRule({}, QUrl(file), fault);

        // A QCoro task starts running when it is created. Making all three before waiting for the
        // first lets them run side by side, so the row "time-out" takes about 30 s instead of 90
        // and stays within the 45 s.
        QCoro::Task<ResourceStatus> byGet = PodResources::checkResourceStatus(session(), file);
        QCoro::Task<ResourceStatus> byHead = PodResources::checkResourceStatus(session(), file, true, true);
        QCoro::Task<QByteArray> reading = PodResources::getResource(session(), file);
        QCOMPARE(runTask(std::move(byGet), 45s), status);
        QCOMPARE(runTask(std::move(byHead), 45s), status);
        QCOMPARE(failureOf(std::move(reading)), readFailure);
    }

    // A listing that cannot be read is an error, never an empty folder.
    void listingFailures_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("failure");
        // The status is 200 but the literal is never closed: the parser's error has to come
        // through instead of a list without entries.
        QTest::newRow("unparsable") << Fault::respond(200, {{"Content-Type", "text/turtle"}}, "<#a> <#b> \"unterminated")
                                    << "TurtleParseException";
        QTest::newRow("500") << Fault::respond(500) << "AccessFailedException";
        QTest::newRow("reset") << Fault::reset() << "PodUnreachableError";
    }

    void listingFailures()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, failure);
        const QString folder = m_base + "listings/" + rowSegment() + "/";
        // The folder is made with a file in it, so an empty list would be wrong as well as
        // misleading.
        QCOMPARE(runTask(send(put(folder + "photo.txt", "text/plain", "here"))).status, 201);
        m_proxy->addRule("GET", QUrl(folder), fault);
        QCOMPARE(failureOf(PodResources::getResourcesInContainer(session(), folder)), failure);
    }

    // A test can stop at the nth request and act while it hangs.
    void waitsForTheNthRequest()
    {
        const QString file = m_base + "nth.txt";
        QCOMPARE(runTask(send(put(file, "text/plain", "here"))).status, 201);
        // Only the second GET is caught; those before and after it pass.
        const int rule = m_proxy->addRule("GET", QUrl(file), Fault::hang().nth(2));
        PodRequest request = get(file);
        // Long enough for waitForHit() to see the request while it hangs, and short enough not to
        // wait for the 30 s.
        request.timeoutMsecs = 3000;
        QCOMPARE(runTask(send(request)).body, QByteArray("here"));
        // hits() counts the requests that were spoiled, seen() all that matched: the first one is
        // seen but is no hit.
        QCOMPARE(m_proxy->hits(rule), 0);

        // Not awaited yet: the request is on its way while the test goes on, and waitForHit()
        // returns once the proxy holds it.
        QCoro::Task<PodResponse> second = send(request);
        QVERIFY(m_proxy->waitForHit(rule));
        QCOMPARE(m_proxy->hits(rule), 1);
        QCOMPARE(failureOf(std::move(second)), QString("PodUnreachableError"));
        QCOMPARE(runTask(send(request)).body, QByteArray("here"));
        // One answered, one hung, one answered. A repeat of the hung request would make it four.
        QCOMPARE(m_proxy->seen(rule).size(), 3);
    }

private:
    QuelvioTest::PodAccount m_account;
    QString m_base;
    // Optional because the proxy cannot start with the test object; it is there from the end of
    // initTestCase on.
    std::optional<QuelvioTest::FaultProxy> m_proxy;
};

// Gives the tests a QCoreApplication, whose event loop the network and the timers need, without a
// display.
QTEST_GUILESS_MAIN(TestHttpFaults)
#include "tst_httpfaults.moc"

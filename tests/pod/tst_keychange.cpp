// Changing the security key with every request of the change failing in turn, on the real pod
// server behind the fault proxy: whatever happens, the pod opens with the former or the new key,
// every file still decrypts, and that unlock finishes or undoes what was left half done.
#include "FaultInjection.h"
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "VersionOnePod.h"
#include "pod/errors/PodErrors.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/keys/KeyChangeJournal.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using QuelvioTest::Fault;
using QuelvioTest::runTask;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QuelvioTest::Fault)

namespace {

const QString formerKey = "the former key";
const QString newKey = "the new key";

// The user's pod as another run of the application sees it: nothing cached, nothing stored.
PodSessionPtr freshSession(const GrantTestPods::User &user)
{
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    // Nobody else changes these pods: what a change left behind is settled at once.
    KeyManager::of(session).setSettleAfter(0);
    return session;
}

// The requests of a key change (and of the migration), named, in the order they are sent.
QList<std::tuple<const char *, QByteArray, QString>> keyChangeSteps()
{
    return {
        {"journal", "PUT", KeyChangeJournal::path()},
        {"key file", "PUT", getEncKeyPath()},
        {"individual keys", "PUT", getIndKeyPath()},
        {"journal removal", "DELETE", KeyChangeJournal::path()},
    };
}

// The key that opens the pod now, or none.
std::optional<QString> unlockingKey(const PodSessionPtr &session)
{
    for (const QString &key : {newKey, formerKey}) {
        try {
            runTask(KeyManager::of(session).setSecurityKey(key));
            return key;
        } catch (const SecurityKeyVerificationException &) {
        }
    }
    return std::nullopt;
}

} // namespace

class TestKeyChange : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setAppDirName("quelvio"); }

    void everyStepCanFail_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Fault>("fault");
        const QList<std::pair<const char *, Fault>> faults{
            {"refused", Fault::respond(500)},
            {"applied, answer lost", Fault::applyThenDrop()},
            {"applied, no answer", Fault::applyThenHang()},
            {"never arrives", Fault::reset().times(3)},
        };
        for (const auto &[step, method, file] : keyChangeSteps()) {
            for (const auto &[what, fault] : faults)
                QTest::addRow("%s: %s", step, what) << method << file << fault;
            // Only an upload can be cut off on the way.
            if (method != "PUT")
                continue;
            QTest::addRow("%s: cut off mid-statement", step) << method << file << Fault::cutBody(Fault::Cut::half);
            QTest::addRow("%s: cut off after a statement", step) << method << file << Fault::cutBody(Fault::Cut::statement);
        }
    }

    void everyStepCanFail()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, file);
        QFETCH(Fault, fault);
        const GrantTestPods::User user = GrantTestPods::createUser("keychange", formerKey);
        runTask(PodFiles::writePod(user.session, "own.ttl", "<#a> <#b> \"own key\"."));
        runTask(PodFiles::writePod(user.session, "trip/folder.ttl", "<#a> <#b> \"folder key\".", {.inheritKeyFrom = "trip"}));
        // Enough keys that a cut can fall between two of them.
        for (int i = 0; i < 6; ++i)
            runTask(PodFiles::writePod(user.session, QStringLiteral("more%1.ttl").arg(i), QStringLiteral("<#a> <#b> \"%1\".").arg(i)));

        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addRule(method, QUrl(user.url(file)), fault.nth(1));
        const PodSessionPtr changing = freshSession(user);
        changing->http().setTimeoutCap(2000);
        QString outcome;
        try {
            runTask(KeyManager::of(changing).changeSecurityKey(formerKey, newKey), 60s);
        } catch (const QuelvioError &failure) {
            outcome = failure.message();
        }
        // The server may still be at work on a request the change has given up on.
        QVERIFY(proxy.waitForHit(rule, 1, 30s));
        proxy.clear();

        const PodSessionPtr next = freshSession(user);
        const std::optional<QString> opening = unlockingKey(next);
        QVERIFY2(opening, qPrintable("neither key opens the pod after: " + (outcome.isEmpty() ? "success" : outcome)));
        if (outcome.isEmpty())
            QCOMPARE(*opening, newKey);
        if (outcome == "The security key could not be changed; the pod keeps the former one.")
            QCOMPARE(*opening, formerKey);
        QCOMPARE(runTask(PodFiles::readPod(next, "own.ttl")), QString("<#a> <#b> \"own key\"."));
        QCOMPARE(runTask(PodFiles::readPod(next, "trip/folder.ttl")), QString("<#a> <#b> \"folder key\"."));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(runTask(PodFiles::readPod(next, QStringLiteral("more%1.ttl").arg(i))), QStringLiteral("<#a> <#b> \"%1\".").arg(i));
        QCOMPARE(runTask(PodResources::checkResourceStatus(next, user.url(KeyChangeJournal::path()))), ResourceStatus::notExist);
        QCOMPARE(GrantTestPods::pendingRewrites(user), QStringList());

        // The key that opened it opens it again, and the other one does not.
        const PodSessionPtr again = freshSession(user);
        runTask(KeyManager::of(again).setSecurityKey(*opening));
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException,
                                 runTask(KeyManager::of(freshSession(user)).setSecurityKey(*opening == newKey ? formerKey : newKey)));
    }

    // The process ends between the new key file and the individual keys: the journal lets the
    // new key finish the change, and the former one undo it.
    void aChangeCutShortIsSettledByEitherKey_data()
    {
        QTest::addColumn<QString>("unlockWith");
        QTest::newRow("the new key finishes it") << newKey;
        QTest::newRow("the former key undoes it") << formerKey;
    }

    void aChangeCutShortIsSettledByEitherKey()
    {
        QFETCH(QString, unlockWith);
        const GrantTestPods::User user = GrantTestPods::createUser("cutshort", formerKey);
        runTask(PodFiles::writePod(user.session, "kept.ttl", "<#a> <#b> \"kept\"."));
        QuelvioTest::FaultProxy proxy;
        // As if the process ended there: the individual keys never change.
        proxy.addRule("PUT", QUrl(user.url(getIndKeyPath())), Fault::respond(503).times(20));
        proxy.addRule("GET", QUrl(user.url(getEncKeyPath())), Fault::respond(503).nth(3).times(20));
        const PodSessionPtr changing = freshSession(user);
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(KeyManager::of(changing).changeSecurityKey(formerKey, newKey), 60s));
        proxy.clear();
        QCOMPARE(runTask(PodResources::checkResourceStatus(user.session, user.url(KeyChangeJournal::path()))), ResourceStatus::exist);

        const PodSessionPtr next = freshSession(user);
        runTask(KeyManager::of(next).setSecurityKey(unlockWith));
        QCOMPARE(runTask(PodFiles::readPod(next, "kept.ttl")), QString("<#a> <#b> \"kept\"."));
        QCOMPARE(runTask(PodResources::checkResourceStatus(next, user.url(KeyChangeJournal::path()))), ResourceStatus::notExist);
        const QString other = unlockWith == newKey ? formerKey : newKey;
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(KeyManager::of(freshSession(user)).setSecurityKey(other)));
    }

    // An older pod moves to the version 2 keys at its first unlock, by the same steps as a change.
    void theMigrationSurvivesEveryFault_data() { everyStepCanFail_data(); }

    void theMigrationSurvivesEveryFault()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, file);
        QFETCH(Fault, fault);
        const GrantTestPods::User user = GrantTestPods::createUser("migrating");
        const VersionOnePod::Contents old = VersionOnePod::create(user.session, formerKey);
        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addRule(method, QUrl(user.url(file)), fault.nth(1));
        const PodSessionPtr opening = freshSession(user);
        opening->http().setTimeoutCap(2000);
        try {
            runTask(KeyManager::of(opening).setSecurityKey(formerKey), 60s);
        } catch (const QuelvioError &) {
            // Whether this unlock got through or not, the next one must.
        }
        QVERIFY(proxy.waitForHit(rule, 1, 30s));
        proxy.clear();

        const PodSessionPtr next = freshSession(user);
        runTask(KeyManager::of(next).setSecurityKey(formerKey));
        QCOMPARE(runTask(KeyManager::of(next).getIndividualKey(user.url(old.filePath))), std::optional<QByteArray>(old.fileKey));
        QCOMPARE(runTask(KeyManager::of(next).getPrivateKey()), old.privateKey.toUtf8());
        const QString encUrl = user.url(getEncKeyPath());
        QCOMPARE(KeyFiles::readEncryptionKeyFile(QString::fromUtf8(runTask(PodResources::getResource(next, encUrl))), encUrl).version, 2);
        QCOMPARE(runTask(PodResources::checkResourceStatus(next, user.url(KeyChangeJournal::path()))), ResourceStatus::notExist);
    }

    // The tool is killed while one request of its change hangs: before the server took it in, or
    // after it stored it. Whatever it left, the pod opens with one of the keys and settles.
    void theProcessDiesAtEveryStep_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Fault>("fault");
        for (const auto &[step, method, file] : keyChangeSteps()) {
            QTest::addRow("%s: before it is stored", step) << method << file << Fault::hang();
            QTest::addRow("%s: after it is stored", step) << method << file << Fault::applyThenHang();
        }
    }

    void theProcessDiesAtEveryStep()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, file);
        QFETCH(Fault, fault);
        const GrantTestPods::User user = GrantTestPods::createUser("killed", formerKey);
        runTask(PodFiles::writePod(user.session, "own.ttl", "<#a> <#b> \"own key\"."));
        QTemporaryDir dir;
        QFile profile(dir.filePath("profile.json"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write(QJsonDocument(QJsonObject{{"webId", user.webId()}, {"clientId", user.account.clientId}, {"clientSecret", user.account.clientSecret}})
                          .toJson());
        profile.close();

        QuelvioTest::FaultProxy proxy;
        const int rule = proxy.addRule(method, QUrl(user.url(file)), fault.nth(1));
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUELVIO_SECURITY_KEY", formerKey);
        environment.insert("QUELVIO_NEW_SECURITY_KEY", newKey);
        tool.setProcessEnvironment(environment);
        tool.start(QUELVIO_POD_TOOL, {"--profile", profile.fileName(), "change-key"});
        QVERIFY(proxy.waitForHit(rule, 1, 60s));
        tool.kill();
        QVERIFY(tool.waitForFinished(10'000));
        proxy.clear();

        const PodSessionPtr next = freshSession(user);
        const std::optional<QString> opening = unlockingKey(next);
        QVERIFY2(opening, "neither key opens the pod");
        QCOMPARE(runTask(PodFiles::readPod(next, "own.ttl")), QString("<#a> <#b> \"own key\"."));
        QCOMPARE(runTask(PodResources::checkResourceStatus(next, user.url(KeyChangeJournal::path()))), ResourceStatus::notExist);
        const QString other = *opening == newKey ? formerKey : newKey;
        QVERIFY_THROWS_EXCEPTION(SecurityKeyVerificationException, runTask(KeyManager::of(freshSession(user)).setSecurityKey(other)));
    }

    // Another installation writes a new file with the master key it unlocked before the change.
    void aWriteRacingAChangeNeverSealsUnderTheFormerKey()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("racing", formerKey);
        const PodSessionPtr other = freshSession(user);
        runTask(KeyManager::of(other).setSecurityKey(formerKey));
        runTask(KeyManager::of(freshSession(user)).changeSecurityKey(formerKey, newKey));
        QVERIFY_THROWS_EXCEPTION(PodError, runTask(PodFiles::writePod(other, "late.ttl", "<#a> <#b> \"late\".")));

        const PodSessionPtr next = freshSession(user);
        runTask(KeyManager::of(next).setSecurityKey(newKey));
        QVERIFY(!runTask(KeyManager::of(next).getIndividualKey(user.dataUrl("late.ttl"))).has_value());
    }
};

QTEST_GUILESS_MAIN(TestKeyChange)
#include "tst_keychange.moc"

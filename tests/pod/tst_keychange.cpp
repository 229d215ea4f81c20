// Changing the security key with every request of the change failing in turn, on the real pod
// server behind the fault proxy: whatever happens, the pod opens with the former or the new key,
// every file still decrypts, and that unlock finishes or undoes what was left half done.
#include "KeyChangeTest.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodResources.h"

using QuelvioTest::Fault;
using QuelvioTest::runTask;
using namespace KeyChangeTest;
using namespace std::chrono_literals;

class TestKeyChange : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setAppDirName("quelvio"); }

    void everyStepCanFail_data() { addFaultRows(); }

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

    // This installation files a key while its own change of the security key is under way: the
    // key is sealed with the master key the pod holds once the change is done.
    void aKeyFiledDuringAChangeOpensAfterIt()
    {
        const GrantTestPods::User user = GrantTestPods::createUser("filedduring", formerKey);
        const PodSessionPtr session = freshSession(user);
        runTask(KeyManager::of(session).setSecurityKey(formerKey));
        QuelvioTest::FaultProxy proxy;
        // Long enough to ask for the key while the change holds the key files.
        const int journal = proxy.addRule("PUT", QUrl(user.url(KeyChangeJournal::path())), Fault::delay(3s));
        QCoro::Task<> changing = KeyManager::of(session).changeSecurityKey(formerKey, newKey);
        QTRY_VERIFY_WITH_TIMEOUT(!proxy.seen(journal).isEmpty(), 30'000);
        const QByteArray key(32, 'k');
        QCoro::Task<QByteArray> filing = KeyManager::of(session).addIndividualKey(key, "quelvio/data/during.jpg.enc.ttl", true);
        runTask(std::move(changing), 60s);
        QCOMPARE(runTask(std::move(filing), 60s), key);
        proxy.clear();

        const PodSessionPtr next = freshSession(user);
        runTask(KeyManager::of(next).setSecurityKey(newKey));
        QCOMPARE(runTask(KeyManager::of(next).getIndividualKey(user.url("quelvio/data/during.jpg.enc.ttl"))), std::optional(key));
    }
};

QTEST_GUILESS_MAIN(TestKeyChange)
#include "tst_keychange.moc"

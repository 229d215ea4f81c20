// An older pod moves to the version 2 keys at its first unlock, by the same steps as a change of
// the security key, with every one of them failing in turn: the next unlock still opens every file.
#include "KeyChangeTest.h"
#include "VersionOnePod.h"
#include "pod/keys/KeyFiles.h"
#include "pod/resources/PodResources.h"

using QuelvioTest::Fault;
using QuelvioTest::runTask;
using namespace KeyChangeTest;
using namespace std::chrono_literals;

class TestKeyMigration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setAppDirName("quelvio"); }

    void theMigrationSurvivesEveryFault_data() { addFaultRows(); }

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
};

QTEST_GUILESS_MAIN(TestKeyMigration)
#include "tst_keymigration.moc"

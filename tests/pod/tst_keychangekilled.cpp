// The command-line tool is killed in the middle of a change of the security key, at every one of
// its requests: the next unlock opens the pod with one of the keys and settles what was left.
#include "KeyChangeTest.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

using QuelvioTest::Fault;
using QuelvioTest::runTask;
using namespace KeyChangeTest;
using namespace std::chrono_literals;

class TestKeyChangeKilled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setAppDirName("quelvio"); }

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
};

QTEST_GUILESS_MAIN(TestKeyChangeKilled)
#include "tst_keychangekilled.moc"

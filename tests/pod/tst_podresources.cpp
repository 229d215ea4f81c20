/*
 * Runs PodResources against a live pod server: writing, reading, listing, patching, ACL updates,
 * status checks and the exceptions that failures raise. initTestCase makes one account, signs in
 * with its client credentials and creates a work container; the tests then share that session and
 * base URL. They build on what earlier tests left behind, in declaration order: note.ttl and
 * Trips/ from the first test are counted on by the later listing and the status rows. Running a
 * later test alone can therefore fail.
 */
#include "PodTestServer.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/ClientCredentialsSession.h"
#include "pod/resources/ContainerListing.h"
#include "pod/errors/PodErrors.h"
#include "pod/transport/PodHttpClient.h"
#include "pod/resources/PodResources.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

using QuelvioTest::runTask;

// Makes the enum known to the meta-type system, which carries the status column from statuses_data
// to QFETCH in statuses.
Q_DECLARE_METATYPE(ResourceStatus)

class TestPodResources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Serves the account creation only, so it may go out of scope here; the session is opened
        // without it.
        QNetworkAccessManager network;
        m_account = runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), "resources"));
        m_session = AuthDataManager::openSession(
            runTask(ClientCredentialsSession::signIn({m_account.webId, m_account.clientId, m_account.clientSecret})));
        // Ends in a slash, so tests append a relative name directly and the bare value is the
        // container's own URL.
        m_base = m_account.podRoot + "quelvio-test/";
        runTask(PodResources::createDir(m_session, m_base));
    }

    void createReadListAndDelete()
    {
        runTask(PodResources::createResource(m_session, m_base + "note.ttl", "<#a> <#b> \"c\".", ResourceContentType::turtleText));
        // The body has to come back byte for byte, not as an equivalent Turtle document.
        QCOMPARE(runTask(PodResources::getResource(m_session, m_base + "note.ttl")), QByteArray("<#a> <#b> \"c\"."));
        // Replacing an existing file answers 205.
        runTask(PodResources::createResource(m_session, m_base + "note.ttl", "<#a> <#b> \"d\".", ResourceContentType::turtleText));
        runTask(PodResources::createDir(m_session, m_base + "Trips/"));
        runTask(PodResources::createResource(m_session, m_base + "photo.jpg", "jpeg bytes", ResourceContentType::auto_));

        // Passes the container URL without its final slash, while createDirTwiceMakesNoSibling
        // passes it with one; both forms must list.
        const ContainerListing listing = runTask(PodResources::getResourcesInContainer(m_session, m_base.chopped(1)));
        QCOMPARE(listing.subDirNames(), QStringList{"Trips"});
        QStringList files = listing.fileNames();
        // Sorted so that the check does not depend on the order in which the server lists its
        // entries.
        files.sort();
        QCOMPARE(files, QStringList({"note.ttl", "photo.jpg"}));
        for (const ContainerEntry &file : listing.files)
            QVERIFY(file.modified && file.size);

        // Pod servers confirm a delete with 204.
        runTask(PodResources::deleteResource(m_session, m_base + "photo.jpg", ResourceContentType::any));
        // Only the photo is deleted. note.ttl has to stay, because statuses_data expects it to
        // exist.
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_session, m_base + "photo.jpg")), ResourceStatus::notExist);
    }

    // The second call must neither throw nor leave the server to pick a new name for a second
    // container, which is why the total is compared as well as the count of "Again".
    void createDirTwiceMakesNoSibling()
    {
        runTask(PodResources::createDir(m_session, m_base + "Again/"));
        runTask(PodResources::createDir(m_session, m_base + "Again/"));
        const ContainerListing listing = runTask(PodResources::getResourcesInContainer(m_session, m_base));
        QCOMPARE(listing.subDirNames().count("Again"), 1);
        QCOMPARE(listing.subDirNames().size(), 2); // Trips and Again, nothing random
    }

    void patchAndAcl()
    {
        // No earlier test writes log.ttl, so the update has to create the file as well as insert
        // the triple.
        runTask(PodResources::updateFileByQuery(m_session, m_base + "log.ttl", "INSERT DATA { <#x> <#y> \"z\" . }"));
        QVERIFY(runTask(PodResources::getResource(m_session, m_base + "log.ttl")).contains("\"z\""));
        // The owner keeps Control here because a resource's own ACL replaces the inherited one;
        // without it the account could no longer manage log.ttl. The relative <./log.ttl> resolves
        // against the ACL document, which lies in the same container.
        const QString owner = "@prefix acl: <http://www.w3.org/ns/auth/acl#>.\n<#owner> a acl:Authorization; acl:agent <" +
                              m_account.webId + ">; acl:accessTo <./log.ttl>; acl:mode acl:Read, acl:Write, acl:Control.";
        // Takes the URL of the resource, not of its ACL; the next check finds the result at
        // log.ttl.acl.
        QCOMPARE(runTask(PodResources::updateAclFileContent(m_session, m_base + "log.ttl", owner)), QString("ok"));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_session, m_base + "log.ttl.acl", true, true)), ResourceStatus::exist);
    }

    void statuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("useHead");
        QTest::addColumn<ResourceStatus>("status");
        QTest::newRow("existing container") << "" << true << false << ResourceStatus::exist;
        QTest::newRow("existing, by HEAD") << "note.ttl" << true << true << ResourceStatus::exist;
        QTest::newRow("missing") << "nothing.ttl" << true << false << ResourceStatus::notExist;
        // The same file reports exist in the signed-in row. A refusal must come out as unknown and
        // not as notExist.
        QTest::newRow("someone else's, anonymous") << "note.ttl" << false << false << ResourceStatus::unknown;
    }

    void statuses()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(bool, useHead);
        QFETCH(ResourceStatus, status);
        PodSessionPtr session = m_session;
        if (!signedIn) {
            // A second session on the same engine is ended instead of m_session, which later rows
            // and tests still use.
            session = AuthDataManager::openSession(m_session->engine());
            session->end();
        }
        // The third argument says whether the URL is a file. An empty path means the container
        // m_base, yet "" does not end in a slash, so it needs its own test: "" gives false,
        // "note.ttl" gives true.
        const ResourceStatus found = runTask(PodResources::checkResourceStatus(session, m_base + path, !path.isEmpty() && !path.endsWith('/'), useHead));
        QCOMPARE(found, status);
    }

    void failuresCarryTheirMessages()
    {
        try {
            runTask(PodResources::getResource(m_session, m_base + "nothing.ttl"));
            QFAIL("a missing file was read");
        } catch (const ResourceNotExistException &error) {
            QCOMPARE(error.message(), m_base + "nothing.ttl does not exist");
        }
        try {
            runTask(PodResources::deleteResource(m_session, m_base + "nothing.ttl", ResourceContentType::any));
            QFAIL("a missing file was deleted");
        } catch (const PodError &error) {
            // Only the fixed front of the message is compared; the text after "ERROR: " is left
            // open.
            QVERIFY(error.message().startsWith("Failed to delete resource!\nURL: " + m_base + "nothing.ttl\nERROR: "));
        }
        try {
            runTask(PodResources::getResourcesInContainer(m_session, m_base + "no-such-folder/"));
            // A missing folder is reported as failed access, unlike the missing file above, which
            // has its own exception type.
            QFAIL("a missing folder was listed");
        } catch (const AccessFailedException &error) {
            QCOMPARE(error.message(), QString("Access to resource failed!"));
        }
    }

private:
    QuelvioTest::PodAccount m_account;
    PodSessionPtr m_session;
    QString m_base;
};

QTEST_GUILESS_MAIN(TestPodResources)
#include "tst_podresources.moc"

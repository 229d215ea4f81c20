#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/PodFiles.h"
#include "pod/flows/PodDeletion.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtTest/QtTest>

using QuelvioTest::runTask;

// Deleting files and folders of one user's pod.
class TestPodDeletion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setAppDirName("quelvio");
        m_user = GrantTestPods::createUser("deleter", "deleter's key");
    }

    void batchCountsOnlyMissingFilesAsDeleted()
    {
        // Stored names are random, so "404" turns up in names and addresses of files that exist.
        runTask(PodFiles::writePod(m_user.session, "batch/a404.ttl", "<#a> <#b> \"a\"."));
        runTask(PodFiles::writePod(m_user.session, "batch/locked404.ttl", "<#a> <#b> \"locked\"."));
        runTask(PodFiles::writePod(m_user.session, "batch/sub404/deeper/c.ttl", "<#a> <#b> \"c\"."));
        const QString locked = m_user.dataUrl("batch/locked404.ttl");
        const QString readOnly = "@prefix acl: <http://www.w3.org/ns/auth/acl#>.\n<#owner> a acl:Authorization; acl:agent <"
                                 + m_user.webId() + ">; acl:accessTo <./locked404.ttl>; acl:mode acl:Read, acl:Control.";
        runTask(PodResources::updateAclFileContent(m_user.session, locked, readOnly));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_user.session, locked)), ResourceStatus::exist);

        const BatchDeleteResult result = runTask(PodDeletion::deleteItems(m_user.session,
            {"sub404", "no-such-folder"}, {"a404.ttl", "gone404.ttl", "locked404.ttl"}, getDataDirPath() + "/batch"));
        QStringList failed;
        for (const auto &[name, error] : result.failures())
            failed.append(name);
        QCOMPARE(failed, QStringList({"locked404.ttl", "no-such-folder"}));
        QVERIFY(result.errorFor("locked404.ttl").startsWith("AccessForbiddenException: "));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_user.session, m_user.dataUrl("batch/a404.ttl"))), ResourceStatus::notExist);
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_user.session, locked)), ResourceStatus::exist);
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_user.session, m_user.dataUrl("batch/sub404/"), false)), ResourceStatus::notExist);
    }

    void containersGoWithEverythingInThem()
    {
        runTask(PodFiles::writePod(m_user.session, "tree/top.ttl", "<#a> <#b> \"top\"."));
        runTask(PodFiles::writePod(m_user.session, "tree/a/b/leaf.ttl", "<#a> <#b> \"leaf\".", {.inheritKeyFrom = "tree/a"}));
        runTask(PodResources::createResource(m_user.session, m_user.dataUrl("tree/a/photo.jpg"), "jpeg", ResourceContentType::auto_));
        runTask(PodDeletion::deleteContainer(m_user.session, "", "tree"));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_user.session, m_user.dataUrl("tree/"), false)), ResourceStatus::notExist);
        // Folders whose deletion would take key files with them are refused, and stay.
        for (const QString &folder : {getEncDirPath(), appDirName()}) {
            QVERIFY_THROWS_EXCEPTION(PodError, runTask(PodDeletion::deleteContainerByUrl(m_user.session, getDirUrl(folder, m_user.webId()))));
            QCOMPARE(runTask(PodResources::checkResourceStatus(m_user.session, getFileUrl(getEncKeyPath(), m_user.webId()))), ResourceStatus::exist);
        }
    }

    void aclsAreDeletedWhenPresent()
    {
        runTask(PodFiles::writePod(m_user.session, "with-acl.ttl", "<#a> <#b> \"c\"."));
        runTask(PodFiles::writePod(m_user.session, "without-acl.ttl", "<#a> <#b> \"c\".", {.createAcl = false}));
        runTask(PodResources::deleteAclForResource(m_user.session, m_user.dataUrl("with-acl.ttl")));
        QCOMPARE(runTask(PodResources::checkResourceStatus(m_user.session, m_user.dataUrl("with-acl.ttl.acl"))), ResourceStatus::notExist);
        runTask(PodResources::deleteAclForResource(m_user.session, m_user.dataUrl("without-acl.ttl")));
        QCOMPARE(runTask(PodFiles::readPod(m_user.session, "with-acl.ttl")), QString("<#a> <#b> \"c\"."));
    }

private:
    GrantTestPods::User m_user;
};

QTEST_GUILESS_MAIN(TestPodDeletion)
#include "tst_poddeletion.moc"

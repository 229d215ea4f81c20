#pragma once

// Users with set-up pods for tests that share between pods: each has a pod with the application
// folders, key files and the access lists of a first set-up, and can be made the signed-in user.

#include "PodTestServer.h"
#include "pod/grants/AclRules.h"
#include "pod/grants/PermissionLog.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/RewriteRecord.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/transport/PodSession.h"
#include "pod/flows/ClientCredentialsSession.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>
#include <memory>

namespace GrantTestPods {

struct User {
    QuelvioTest::PodAccount account;
    // The user's own pod session, signed in with client credentials.
    PodSessionPtr session;
    QString securityKey;

    [[nodiscard]] const QString &webId() const { return account.webId; }
    [[nodiscard]] QString url(const QString &podPath) const { return getFileUrl(podPath, account.webId); }
    [[nodiscard]] QString dataUrl(const QString &name) const { return url(getDataDirPath() + u'/' + name); }
};

inline QString aclFor(const QString &url, bool isFile, const QString &owner, QList<AccessMode> publicModes)
{
    AclRules rules;
    rules.owner = owner;
    rules.publicModes = std::move(publicModes);
    return AclDocument::write(url, isFile, rules);
}

// What the first set-up creates: folders, key files, the permission log and the access lists.
inline QCoro::Task<> setUpPod(PodSessionPtr session, QString securityKey)
{
    const QString webId = session->webId();
    for (const QString &folder : appFolderPaths()) {
        QCoro::Task<> creating = PodResources::createDir(session, getDirUrl(folder, webId));
        co_await creating;
    }
    QCoro::Task<> keying = KeyManager::of(session).initPodKeys(securityKey);
    co_await keying;
    const QString app = appDirName();
    const QString publicKey = getFileUrl(getPubKeyPath(), webId);
    const QString log = getFileUrl(getPermLogFilePath(), webId);
    QCoro::Task<> logging = PodResources::createResource(session, log, PermissionLog::initialContent(log).toUtf8());
    co_await logging;
    const QList<std::tuple<QString, bool, QList<AccessMode>>> acls{
        {publicKey, true, {AccessMode::read}},
        {log, true, {AccessMode::append}},
        {getDirUrl(app + QStringLiteral("/shared"), webId), false, {AccessMode::read, AccessMode::write}},
        {getDirUrl(app + QStringLiteral("/notifications"), webId), false, {AccessMode::append}},
        {getDirUrl(app + QStringLiteral("/profile"), webId), false, {}},
    };
    for (const auto &[url, isFile, modes] : acls) {
        QCoro::Task<QString> writing = PodResources::updateAclFileContent(session, url, aclFor(url, isFile, webId, modes));
        co_await writing;
    }
}

// A fresh account, signed in; with a security key its pod is also set up.
inline User createUser(const QString &prefix, const QString &securityKey = {})
{
    QNetworkAccessManager network;
    User user;
    user.account = QuelvioTest::runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), prefix));
    user.session = AuthDataManager::openSession(QuelvioTest::runTask(
        ClientCredentialsSession::signIn({user.account.webId, user.account.clientId, user.account.clientSecret})));
    KeyManager::of(user.session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    if (!securityKey.isEmpty()) {
        QuelvioTest::runTask(setUpPod(user.session, securityKey));
        user.securityKey = securityKey;
    }
    return user;
}

// The rows of a table share one account where they are independent, and each starts by removing
// what the one before left: these remove a file, or every file of a folder, when there.
inline void removeFile(const User &user, const QString &url)
{
    if (QuelvioTest::runTask(PodResources::checkResourceStatus(user.session, url)) != ResourceStatus::notExist)
        QuelvioTest::runTask(PodResources::deleteResource(user.session, url, ResourceContentType::any));
}

inline void removeFiles(const User &user, const QString &folderUrl)
{
    if (QuelvioTest::runTask(PodResources::checkResourceStatus(user.session, folderUrl, false)) == ResourceStatus::notExist)
        return;
    for (const QString &name : QuelvioTest::runTask(PodResources::getResourcesInContainer(user.session, folderUrl)).fileNames())
        QuelvioTest::runTask(PodResources::deleteResource(user.session, folderUrl + name, ResourceContentType::any));
}

// A request without credentials, as a stranger (or the pod server fetching a group) makes it.
inline QuelvioTest::HttpResponse anonymousGet(const QString &url)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Cache-Control", "no-cache");
    return QuelvioTest::runTask(QuelvioTest::sendRequest(network, "GET", request));
}

// The records of rewrites not settled yet: none once every write is whole again.
inline QStringList pendingRewrites(const User &user)
{
    return QuelvioTest::runTask(PodResources::getResourcesInContainer(user.session, user.url(RewriteRecord::folderPath()))).fileNames();
}

} // namespace GrantTestPods

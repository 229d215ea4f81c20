#pragma once

// Users with set-up pods for tests that share between pods: each has a pod with the application
// folders, key files and the access lists of a first set-up, and can be made the signed-in user.

#include "PodTestServer.h"
#include "pod/grants/AclRules.h"
#include "pod/grants/PermissionLog.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/session/AuthDataManager.h"
#include "pod/session/ClientCredentialsSession.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>
#include <memory>

namespace GrantTestPods {

struct User {
    QuelvioTest::PodAccount account;
    std::shared_ptr<ClientCredentialsSession> session;
    QString securityKey;

    [[nodiscard]] const QString &webId() const { return account.webId; }
    [[nodiscard]] QString url(const QString &podPath) const { return getFileUrl(podPath, account.webId); }
    [[nodiscard]] QString dataUrl(const QString &name) const { return url(getDataDirPath() + u'/' + name); }
};

// Makes the user the signed-in one, with the security key unlocked and no key cached from
// whoever was signed in before.
inline void switchTo(const User &user)
{
    QuelvioTest::runTask(KeyManager::instance().clear(true));
    AuthDataManager::instance().saveAuthData(user.session);
    if (!user.securityKey.isEmpty())
        QuelvioTest::runTask(KeyManager::instance().setSecurityKey(user.securityKey));
}

inline QString aclFor(const QString &url, bool isFile, const QString &owner, QList<AccessMode> publicModes)
{
    AclRules rules;
    rules.owner = owner;
    rules.publicModes = std::move(publicModes);
    return AclDocument::write(url, isFile, rules);
}

// What the first set-up creates: folders, key files, the permission log and the access lists.
inline QCoro::Task<> setUpPod(QString webId, QString securityKey)
{
    for (const QString &folder : appFolderPaths()) {
        QCoro::Task<> creating = PodResources::createDir(getDirUrl(folder, webId));
        co_await creating;
    }
    QCoro::Task<> keying = KeyManager::instance().initPodKeys(securityKey);
    co_await keying;
    const QString app = appDirName();
    const QString publicKey = getFileUrl(getPubKeyPath(), webId);
    const QString log = getFileUrl(getPermLogFilePath(), webId);
    QCoro::Task<> logging = PodResources::createResource(log, PermissionLog::initialContent(log).toUtf8());
    co_await logging;
    const QList<std::tuple<QString, bool, QList<AccessMode>>> acls{
        {publicKey, true, {AccessMode::read}},
        {log, true, {AccessMode::append}},
        {getDirUrl(app + QStringLiteral("/shared"), webId), false, {AccessMode::read, AccessMode::write}},
        {getDirUrl(app + QStringLiteral("/notifications"), webId), false, {AccessMode::append}},
        {getDirUrl(app + QStringLiteral("/profile"), webId), false, {}},
    };
    for (const auto &[url, isFile, modes] : acls) {
        QCoro::Task<QString> writing = PodResources::updateAclFileContent(url, aclFor(url, isFile, webId, modes));
        co_await writing;
    }
}

// A fresh account, signed in; with a security key its pod is also set up.
inline User createUser(const QString &prefix, const QString &securityKey = {})
{
    KeyManager::instance().setRememberSecurityKey(false);
    QNetworkAccessManager network;
    User user;
    user.account = QuelvioTest::runTask(QuelvioTest::createPodAccount(network, QuelvioTest::podServerBaseUrl(), prefix));
    user.session = QuelvioTest::runTask(
        ClientCredentialsSession::signIn({user.account.webId, user.account.clientId, user.account.clientSecret}));
    switchTo(User{user.account, user.session, {}});
    if (!securityKey.isEmpty()) {
        QuelvioTest::runTask(setUpPod(user.account.webId, securityKey));
        user.securityKey = securityKey;
        switchTo(user);
    }
    return user;
}

// A request without credentials, as a stranger (or the pod server fetching a group) makes it.
inline QuelvioTest::HttpResponse anonymousGet(const QString &url)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Cache-Control", "no-cache");
    return QuelvioTest::runTask(QuelvioTest::sendRequest(network, "GET", request));
}

} // namespace GrantTestPods

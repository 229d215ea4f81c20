#include "pod/grants/SharedKeys.h"

#include "core/CoroutineCopy.h"
#include "core/Log.h"
#include "pod/PodErrors.h"
#include "pod/crypto/Crypto.h"
#include "pod/crypto/RsaKey.h"
#include "pod/grants/GrantErrors.h"
#include "pod/grants/SharedKeyFile.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/session/AuthDataManager.h"

#include <QtCore/QHash>
#include <memory>

namespace SharedKeys {
namespace {

struct CachedEntry {
    SharedKeyFile::StoredFields stored;
    std::optional<QByteArray> key; // once decrypted and checked
};

struct Cache {
    QString webId; // whose file the table holds
    QHash<QString, CachedEntry> entries; // by entry ID
    std::shared_ptr<RsaKey> privateKey;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QCoro::Task<> reloadTable(QString webId)
{
    const QString url = getFileUrl(getSharedKeyFilePath(), webId);
    QHash<QString, SharedKeyFile::StoredFields> read;
    try {
        QCoro::Task<QByteArray> reading = PodResources::getResource(url);
        read = SharedKeyFile::read(QString::fromUtf8(co_await reading), url);
    } catch (const ResourceNotExistException &) {
        // Nothing shared with this user yet.
    }
    Cache &c = cache();
    if (c.webId != webId) {
        c = Cache{};
        c.webId = webId;
    }
    for (auto it = read.begin(); it != read.end();) {
        if (it->contains(QStringLiteral("sharedKey")))
            ++it;
        else
            it = read.erase(it);
    }
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (read.contains(it.key()))
            ++it;
        else
            it = c.entries.erase(it);
    }
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        CachedEntry &entry = c.entries[it.key()];
        if (entry.stored != *it)
            entry = CachedEntry{*it, std::nullopt};
    }
}

QCoro::Task<std::shared_ptr<RsaKey>> privateKey(QString webId)
{
    if (cache().privateKey && cache().webId == webId)
        co_return copyOf(cache().privateKey);
    QCoro::Task<QByteArray> unlocking = KeyManager::instance().getPrivateKey();
    const QByteArray pem = co_await unlocking;
    auto key = std::make_shared<RsaKey>(RsaKey::fromPrivatePem(pem));
    if (cache().webId == webId)
        cache().privateKey = key;
    co_return key;
}

QByteArray decryptOne(const RsaKey &key, const QStringList &values, const char *field)
{
    if (values.size() != 1)
        throw PodError(QStringLiteral("the entry has %1 values for %2").arg(values.size()).arg(QLatin1StringView(field)));
    return key.decryptPkcs1(Crypto::fromBase64Strict(values.first().toLatin1()));
}

} // namespace

QCoro::Task<std::optional<QByteArray>> getSharedIndividualKey(QString resourceUrl)
{
    const QString webId = AuthDataManager::instance().webId();
    if (!AuthDataManager::instance().isSignedIn() || webId.isEmpty())
        throw NotLoggedInException(QStringLiteral("User must be logged in to read from POD"));
    const QString id = SharedKeyFile::entryId(resourceUrl, webId);
    if (cache().webId != webId || cache().entries.isEmpty() || !cache().entries.contains(id)) {
        QCoro::Task<> reloading = reloadTable(webId);
        co_await reloading;
    }
    if (!cache().entries.contains(id))
        co_return std::nullopt;
    const std::optional<QByteArray> known = cache().entries.value(id).key;
    if (known)
        co_return known;

    const SharedKeyFile::StoredFields stored = cache().entries.value(id).stored;
    QCoro::Task<std::shared_ptr<RsaKey>> loading = privateKey(webId);
    const std::shared_ptr<RsaKey> rsa = co_await loading;
    QString path;
    QByteArray key;
    try {
        path = QString::fromUtf8(decryptOne(*rsa, stored.value(QStringLiteral("path")), "path"));
        decryptOne(*rsa, stored.value(QStringLiteral("accessList")), "accessList");
        key = Crypto::fromBase64Strict(decryptOne(*rsa, stored.value(QStringLiteral("sharedKey")), "sharedKey"));
        if (key.size() != Crypto::aesKeyBytes)
            throw PodError(QStringLiteral("the key has %1 bytes instead of %2").arg(key.size()).arg(Crypto::aesKeyBytes));
    } catch (const QuelvioError &failure) {
        throw ResourceNotDecryptableException(QStringLiteral("Cannot decrypt shared key for %1: %2").arg(resourceUrl, failure.message()));
    }
    if (path != resourceUrl) {
        // Anyone may write into the shared folder: an entry copied under another resource's ID
        // must not open that resource.
        QUELVIO_LOG << "Ignoring the shared key filed for " << resourceUrl << ": it was shared for another resource";
        co_return std::nullopt;
    }
    if (cache().webId == webId && cache().entries.contains(id) && cache().entries.value(id).stored == stored)
        cache().entries[id].key = key;
    co_return key;
}

void clearCache()
{
    cache() = Cache{};
}

} // namespace SharedKeys

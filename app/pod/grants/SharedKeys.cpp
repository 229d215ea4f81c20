/*
 * Finds the key of a resource that someone else shared with the signed-in user.
 * getSharedIndividualKey looks in a table cached with the session, reloads it from the user's
 * shared key file on a miss, and decrypts an entry with the user's RSA key when it is first asked
 * for. Other code can change or clear the cache during each co_await, so it is fetched anew and
 * its owner checked before results are stored. install connects the lookup to the key manager and
 * empties the cache when the keys are forgotten.
 */
#include "pod/grants/SharedKeys.h"

#include "core/CoroutineCopy.h"
#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/crypto/Crypto.h"
#include "pod/crypto/RsaKey.h"
#include "pod/grants/GrantErrors.h"
#include "pod/grants/SharedKeyFile.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QHash>
#include <memory>

namespace SharedKeys {
namespace {

struct CachedEntry {
    // Kept as read, so that a reload can tell whether the entry has changed.
    SharedKeyFile::StoredFields stored;
    std::optional<QByteArray> key; // once decrypted and checked
};

// The user's shared-key table and RSA key, kept with the session and dropped with its keys.
struct Cache {
    explicit Cache(PodSession &) {}

    QString webId; // whose file the table holds
    QHash<QString, CachedEntry> entries; // by entry ID
    std::shared_ptr<RsaKey> privateKey;
};

Cache &cacheOf(PodSession &session)
{
    return session.attachment<Cache>();
}

// Merges the file into the cache and does not replace it, so keys already decrypted survive. A
// missing file counts as empty and clears the entries; other errors are thrown before the cache is
// touched.
QCoro::Task<> reloadTable(PodSessionPtr session, QString webId)
{
    const QString url = getFileUrl(getSharedKeyFilePath(), webId);
    QHash<QString, SharedKeyFile::StoredFields> read;
    try {
        QCoro::Task<QByteArray> reading = PodResources::getResource(session, url);
        read = SharedKeyFile::read(QString::fromUtf8(co_await reading), url);
    } catch (const ResourceNotExistException &) {
        // Nothing shared with this user yet.
    }
    Cache &c = cacheOf(*session);
    // A table and RSA key of another user must not serve this one.
    if (c.webId != webId) {
        c.entries.clear();
        c.privateKey.reset();
        c.webId = webId;
    }
    // An entry without a key is treated as not shared, so the lookup returns nothing for it and
    // does not report a decryption error.
    for (auto it = read.begin(); it != read.end();) {
        if (it->contains(QStringLiteral("sharedKey")))
            ++it;
        else
            it = read.erase(it);
    }
    // A share removed from the file takes its decrypted key out of the cache too.
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (read.contains(it.key()))
            ++it;
        else
            it = c.entries.erase(it);
    }
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        CachedEntry &entry = c.entries[it.key()];
        // A changed entry loses its decrypted key and is decrypted and checked again at the next
        // lookup; an unchanged one keeps it.
        if (entry.stored != *it)
            entry = CachedEntry{*it, std::nullopt};
    }
}

QCoro::Task<std::shared_ptr<RsaKey>> privateKey(PodSessionPtr session, QString webId)
{
    if (cacheOf(*session).privateKey && cacheOf(*session).webId == webId)
        co_return copyOf(cacheOf(*session).privateKey);
    QCoro::Task<QByteArray> unlocking = KeyManager::of(session).getPrivateKey();
    const QByteArray pem = co_await unlocking;
    auto key = std::make_shared<RsaKey>(RsaKey::fromPrivatePem(pem));
    // The cache may have been cleared or given to another user while the key was being unlocked.
    // The caller still gets its key, but it is not stored.
    if (cacheOf(*session).webId == webId)
        cacheOf(*session).privateKey = key;
    co_return key;
}

QByteArray decryptOne(const RsaKey &key, const QStringList &values, const char *field)
{
    // With several values there is no telling which belongs to the entry, so none is tried.
    if (values.size() != 1)
        throw PodError(QStringLiteral("the entry has %1 values for %2").arg(values.size()).arg(QLatin1StringView(field)));
    return key.decryptPkcs1(Crypto::fromBase64Strict(values.first().toLatin1()));
}

} // namespace

QCoro::Task<std::optional<QByteArray>> getSharedIndividualKey(PodSessionPtr session, QString resourceUrl)
{
    const QString webId = session->webId();
    if (!session->isOpen() || webId.isEmpty())
        throw NotLoggedInException(QStringLiteral("User must be logged in to read from POD"));
    const QString id = SharedKeyFile::entryId(resourceUrl, webId);
    // Only a miss reads the file. An ID already in the table is answered from the cache, while an
    // unknown one causes a reload at each lookup.
    if (cacheOf(*session).webId != webId || cacheOf(*session).entries.isEmpty() || !cacheOf(*session).entries.contains(id)) {
        QCoro::Task<> reloading = reloadTable(session, webId);
        co_await reloading;
    }
    if (!cacheOf(*session).entries.contains(id))
        co_return std::nullopt;
    const std::optional<QByteArray> known = cacheOf(*session).entries.value(id).key;
    if (known)
        co_return known;

    // A copy, because the entry may be replaced or removed while the RSA key loads.
    const SharedKeyFile::StoredFields stored = cacheOf(*session).entries.value(id).stored;
    QCoro::Task<std::shared_ptr<RsaKey>> loading = privateKey(session, webId);
    const std::shared_ptr<RsaKey> rsa = co_await loading;
    QString path;
    QByteArray key;
    try {
        path = QString::fromUtf8(decryptOne(*rsa, stored.value(QStringLiteral("path")), "path"));
        // The text is not used; decrypting it only makes an entry with a damaged access list fail
        // as a whole.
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
    // The key is remembered only if the entry still holds the values it was decrypted from;
    // otherwise an old key would be filed under new contents.
    if (cacheOf(*session).webId == webId && cacheOf(*session).entries.contains(id) && cacheOf(*session).entries.value(id).stored == stored)
        cacheOf(*session).entries[id].key = key;
    co_return key;
}

void install(PodSession &session)
{
    KeyManager &keys = KeyManager::of(session);
    // The key manager keeps the lookup, and a strong pointer in it would keep the session alive as
    // well.
    std::weak_ptr<PodSession> weak = session.weak_from_this();
    keys.setSharedKeyLookup([weak](QString resourceUrl) -> QCoro::Task<std::optional<QByteArray>> {
        const PodSessionPtr owner = weak.lock();
        if (!owner)
            throw SessionEndedError(QStringLiteral("The key of %1 cannot be looked up: you signed out.").arg(resourceUrl));
        QCoro::Task<std::optional<QByteArray>> finding = getSharedIndividualKey(owner, resourceUrl);
        co_return co_await finding;
    });
    // Clearing the WebID also makes a load that is still running fail its owner check, so it
    // cannot put keys back. The callback holds a plain reference and needs the session to exist
    // when it runs.
    keys.onForget([&session] {
        Cache &cache = cacheOf(session);
        cache.entries.clear();
        cache.privateKey.reset();
        cache.webId.clear();
    });
}

} // namespace SharedKeys

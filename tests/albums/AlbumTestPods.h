#pragma once

// A signed-in user's storage for the album tests, and the items and documents they use.

#include "GrantTestPods.h"
#include "library/MediaItem.h"
#include "storage/EncryptedJsonFile.h"
#include "storage/PodMediaService.h"

namespace AlbumTestPods {

inline const QString securityKey = QStringLiteral("album key");

// The user's storage as one run of the application has it: a session of its own, keys unlocked.
inline std::shared_ptr<PodMediaService> openStorage(const GrantTestPods::User &user)
{
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    QuelvioTest::runTask(KeyManager::of(session).setSecurityKey(securityKey));
    return PodMediaService::create(session);
}

inline MediaItem photo(const QString &name)
{
    const QString path = QStringLiteral("quelvio/data/") + name;
    return MediaItem({.name = name, .path = path, .url = QStringLiteral("http://pod.invalid/") + path});
}

// The decrypted text of a document of the data folder; none when it is not there.
inline std::optional<QString> storedText(const std::shared_ptr<PodMediaService> &storage, const QString &document)
{
    const auto read = QuelvioTest::runTask(EncryptedJsonFile(document, true).read(storage->session(), storage->keys()));
    return read ? std::optional<QString>(read->text) : std::nullopt;
}

} // namespace AlbumTestPods

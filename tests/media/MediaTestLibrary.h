#pragma once

// A signed-in user's library in the test pod.
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "pod/keys/KeyManager.h"
#include "storage/PodMediaService.h"

namespace MediaTestLibrary {

// The user's storage as one run of the application has it: a session of its own, keys unlocked
// unless asked otherwise.
inline std::shared_ptr<PodMediaService> openStorage(const GrantTestPods::User &user, bool unlocked = true)
{
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    if (unlocked)
        QuelvioTest::runTask(KeyManager::of(session).setSecurityKey(user.securityKey));
    return PodMediaService::create(session);
}

// Stores the bytes under a new random name in the library's root, as an import does.
inline MediaItem store(PodMediaService &storage, const QString &name, const QByteArray &bytes)
{
    const QString path = QuelvioTest::runTask(storage.newStoredPath(storage.rootPath(), name));
    QuelvioTest::runTask(storage.writeMedia(path, bytes, name));
    MediaItem::Fields fields;
    fields.name = name;
    fields.path = path;
    fields.storedName = path.mid(path.lastIndexOf('/') + 1);
    fields.url = storage.folderUrl(storage.rootPath()) + fields.storedName;
    fields.encrypted = true;
    fields.size = bytes.size();
    return MediaItem(std::move(fields));
}

} // namespace MediaTestLibrary

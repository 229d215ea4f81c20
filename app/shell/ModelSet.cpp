/*
 * Creates the shared models on first use and keeps them supplied with the current session's
 * storage. The constructor only registers a factory for each model; get() runs it at the first
 * read and keeps the result in its slot. installSession() replaces m_storage and hands it to the
 * models that exist, while the factories read m_storage for those created later, so either order
 * ends with the same storage. For a new session, settleMoves() then waits for the keys, settles
 * interrupted moves and sweeps up after imports.
 */
#include "shell/ModelSet.h"

#include "albums/AlbumSharing.h"
#include "albums/Albums.h"
#include "albums/Favourites.h"
#include "albums/SharedWithMe.h"
#include "core/Detach.h"
#include "core/Log.h"
#include "core/SignInState.h"
#include "library/MediaIndex.h"
#include "media/ThumbnailCache.h"
#include "ops/MediaFollowers.h"
#include "ops/PodMediaMoves.h"
#include "people/People.h"
#include "pod/flows/AuthDataManager.h"
#include "shell/ViewPrefs.h"
#include "signin/SolidAuthHandler.h"
#include "storage/ImportDebris.h"
#include "storage/PodMediaService.h"
#include "storage/PodKeys.h"

ModelSet::ModelSet(QObject *parent) : QObject(parent)
{
    // The add() calls must follow the order of the Slot enum, because get() uses the slot as an
    // index into m_registrations.
    add<ViewPrefs>(QStringLiteral("ViewPrefs"), [this] {
        auto *prefs = new ViewPrefs(this);
        prefs->load(); // not awaited: screens show the defaults until it notifies
        return prefs;
    });
    add<Favourites>(QStringLiteral("Favourites"), [this] {
        auto *favourites = new Favourites(this);
        favourites->setStorage(m_storage);
        return favourites;
    });
    add<Albums>(QStringLiteral("Albums"), [this] {
        auto *albums = new Albums(this);
        albums->setStorage(m_storage);
        return albums;
    });
    add<SharedWithMe>(QStringLiteral("SharedWithMe"), [this] { return new SharedWithMe(this); });
    add<AlbumSharing>(QStringLiteral("AlbumSharing"), [this] { return new AlbumSharing(this); });
    // Registered after SharedWithMe so that creating it can read that model.
    add<MediaIndex>(QStringLiteral("MediaIndex"), [this] {
        // sharedWithMe() creates that model if needed, so it comes before MediaIndex in created().
        auto *index = new MediaIndex(sharedWithMe(), this);
        index->setSource(m_storage);
        return index;
    });
    add<People>(QStringLiteral("People"), [this] { return new People(this); });
    // Models forget their user on this signal, while the storage follows sessionChanged;
    // forgetUserData() therefore leaves m_storage alone.
    connect(&SignInState::instance(), &SignInState::changed, this, [this] {
        if (!SignInState::instance().isSignedIn())
            forgetUserData();
    });
}

void ModelSet::componentComplete()
{
    AuthDataManager &auth = SolidAuthHandler::of(this).auth();
    connect(&auth, &AuthDataManager::sessionChanged, this, [this, &auth] { installSession(auth.session()); });
    // The signal reports only later changes, so a session that already exists is installed by
    // hand.
    installSession(auth.session());
}

void ModelSet::installSession(const PodSessionPtr &session)
{
    // A repeated signal for the same session must not reset its keys or replace its storage. A
    // null session never leaves here, so a sign-out always goes through.
    if (m_storage && session && m_storage->session() == session)
        return;
    // Others may still share the old storage, so its keys are reset explicitly instead of relying
    // on its destruction.
    if (m_storage)
        m_storage->keys().reset();
    m_storage = session ? PodMediaService::create(session) : nullptr;
    // No picture of the former user outlives the sign-out, not even one still being read.
    ThumbnailCache::instance().setStorage(m_storage);
    // Reads the slot directly, since mediaIndex() would create the model just to hand it a
    // storage.
    if (auto *index = static_cast<MediaIndex *>(m_registrations[MediaIndexSlot].instance))
        index->setSource(m_storage);
    if (auto *favourites = static_cast<Favourites *>(m_registrations[FavouritesSlot].instance))
        favourites->setStorage(m_storage);
    if (auto *albums = static_cast<Albums *>(m_registrations[AlbumsSlot].instance))
        albums->setStorage(m_storage);
    // Comes last, so that existing favourites and albums already have the new storage when
    // settling uses them.
    if (m_storage)
        settleMoves(m_storage);
}

void ModelSet::settleMoves(const std::shared_ptr<PodMediaService> &storage)
{
    // A move cut short is finished or undone as soon as the keys open, not at the next operation.
    const std::weak_ptr<PodMediaService> weak = storage;
    // The callback holds the storage weakly, so it does not itself keep a former session's storage
    // alive while waiting.
    detach(storage->keys().unlocked(), this, "waiting for the keys to settle moves", [this, weak] {
        const std::shared_ptr<PodMediaService> current = weak.lock();
        // The storage may be gone, or still alive but replaced by another sign-in; neither may be
        // worked on.
        if (!current || current != m_storage)
            return;
        // favourites() and albums() create their models here if no screen has read them yet.
        auto moves = std::make_shared<PodMediaMoves>(current, MediaFollowers::of(favourites(), albums()));
        // Capturing moves keeps the object alive until settle() has delivered its count.
        detach(moves->settle(), this, "settling moves cut short", [this, moves, weak](int left) {
            if (left > 0) {
                QUELVIO_LOG << left << " moves cut short could not be settled yet";
                return;
            }
            // What interrupted imports left, once no move half done can still need a name or key.
            const std::shared_ptr<PodMediaService> settled = weak.lock();
            // Checked again because the user may have changed while the moves were being settled.
            if (settled && settled == m_storage)
                detach(ImportDebris::sweepLibrary(settled), this, "removing what interrupted imports left", [](const ImportDebris::Swept &) {});
        });
    });
}

// A model not yet created holds nothing to forget, so the slots are tested without creating any.
void ModelSet::forgetUserData()
{
    if (auto *index = static_cast<MediaIndex *>(m_registrations[MediaIndexSlot].instance))
        index->forgetUser();
    if (auto *shared = static_cast<SharedWithMe *>(m_registrations[SharedWithMeSlot].instance))
        shared->forgetUser();
    if (auto *favourites = static_cast<Favourites *>(m_registrations[FavouritesSlot].instance))
        favourites->forgetUser();
    if (auto *albums = static_cast<Albums *>(m_registrations[AlbumsSlot].instance))
        albums->forgetUser();
}

ModelSet::~ModelSet()
{
    // The cache outlives the application; the session it reads must not.
    if (ThumbnailCache::instance().storage() == m_storage)
        ThumbnailCache::instance().setStorage(nullptr);
    // The models are children of this set, deleted only after this body and the members are gone;
    // the index is disposed of while SharedWithMe and m_storage still exist.
    if (auto *index = static_cast<MediaIndex *>(m_registrations[MediaIndexSlot].instance))
        index->dispose();
}

template <typename T> void ModelSet::add(const QString &name, std::function<T *()> create)
{
    m_registrations.push_back({name, [create] { return static_cast<QObject *>(create()); }, nullptr});
}

// The cast back from QObject is unchecked, so T must be the type registered for that slot. A
// factory must not read its own model: instance stays null until create() returns, and the call
// would recurse.
template <typename T> T *ModelSet::get(Slot slot)
{
    Registration &registration = m_registrations[slot];
    if (!registration.instance) {
        registration.instance = registration.create();
        m_created.append(registration.name);
    }
    return static_cast<T *>(registration.instance);
}

QStringList ModelSet::registered() const
{
    QStringList names;
    for (const Registration &registration : m_registrations)
        names.append(registration.name);
    return names;
}

ViewPrefs *ModelSet::viewPrefs() { return get<ViewPrefs>(ViewPrefsSlot); }
Favourites *ModelSet::favourites() { return get<Favourites>(FavouritesSlot); }
Albums *ModelSet::albums() { return get<Albums>(AlbumsSlot); }
SharedWithMe *ModelSet::sharedWithMe() { return get<SharedWithMe>(SharedWithMeSlot); }
AlbumSharing *ModelSet::albumSharing() { return get<AlbumSharing>(AlbumSharingSlot); }
MediaIndex *ModelSet::mediaIndex() { return get<MediaIndex>(MediaIndexSlot); }
People *ModelSet::people() { return get<People>(PeopleSlot); }

void ModelSet::loadFrameModels()
{
    // Reading each model creates it if needed, so its factory has run before load() is called.
    favourites()->load();
    albums()->load();
    albumSharing()->load();
}

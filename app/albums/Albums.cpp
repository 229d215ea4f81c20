/*
 * Shows changes to the albums in memory first and brings the pod into line afterwards. A change of
 * members goes into m_contents and m_unsaved at once; save then takes it through chain, whose lock
 * lets one operation run at a time, and update applies it to the stored document. What the pod
 * then holds comes back through adopt, which puts the changes still waiting on top. A load
 * replaces the whole state through install, which does the same for all albums. m_contents and
 * m_files are changed together, so that each album has both members and a document.
 */
#include "albums/Albums.h"

#include "albums/AlbumDocuments.h"
#include "albums/ConfirmedWrites.h"
#include "albums/FailureText.h"
#include "albums/MemberMoves.h"
#include "core/Log.h"
#include "core/SignInState.h"
#include "library/DemoLibrary.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/ContainerListing.h"
#include "pod/resources/PodResources.h"
#include "storage/EncryptedJsonFile.h"
#include "storage/NameRules.h"
#include "storage/PodKeys.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"
#include "storage/StorageErrors.h"

#include <QtCore/QPointer>
#include <algorithm>

namespace {

// Bounds the repeated reading in loadFrom, so that a steady run of saves cannot keep a load going
// for ever.
constexpr int loadAttempts = 3;

QString albumsFolderPath()
{
    return getDataDirPath() + QStringLiteral("/albums");
}

// The album's name is kept inside the document, so the file name can be random and can stay when
// the album is renamed.
QString newDocument()
{
    return QStringLiteral("albums/") + RandomNames::randomKey() + QStringLiteral(".json");
}

EncryptedJsonFile documentFile(const QString &document)
{
    // An album's document is shared with the album's recipients: it gets an access list of its own.
    return EncryptedJsonFile(document, true);
}

// Folders are left out, so adding nothing but folders gives an empty set, which add treats as
// nothing to do.
QSet<QString> filePaths(const QList<MediaItem> &items)
{
    QSet<QString> paths;
    for (const MediaItem &item : items) {
        if (!item.isFolder())
            paths.insert(item.path());
    }
    return paths;
}

} // namespace

QStringList Albums::names() const
{
    QStringList sorted = m_contents.keys();
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return sorted;
}

QString Albums::fileUrlOf(const QString &name) const
{
    if (!m_files.contains(name))
        throw PodMediaException(QStringLiteral("There is no album called \"%1\".").arg(name));
    // Without storage there is no session to build an address from, so a known album gives an
    // empty string here.
    if (!m_storage)
        return {};
    return documentFile(m_files.value(name)).url(*m_storage->session());
}

QString Albums::validateName(const QString &name, const QString &currentName) const
{
    return NameRules::validateAlbumName(name, currentName, names()).value_or(QString());
}

QCoro::Task<> Albums::load()
{
    m_demo = !SignInState::instance().isSignedIn();
    if (m_demo) {
        m_contents.clear();
        m_files.clear();
        for (const DemoAlbum &album : DemoLibrary::albums()) {
            m_contents.insert(album.name, QSet<QString>(album.paths.cbegin(), album.paths.cend()));
            // A demonstration album has no document; its own name stands in, as it does in create.
            // With m_demo set, chain answers true without running the operation, so nothing is
            // written.
            m_files.insert(album.name, album.name);
        }
        m_error.clear();
        emit changed();
        co_return;
    }
    QCoro::Task<> loading = loadFrom(m_storage);
    co_await loading;
}

// Collects everything in a Read of its own and leaves the members alone, so loadFrom can throw a
// result away when it is out of date or the user has changed.
QCoro::Task<Albums::Read> Albums::readAll(Storage storage)
{
    QCoro::Task<> preparing = ensureAlbumsFolder(storage);
    co_await preparing;
    const QString folderUrl = storage->folderUrl(albumsFolderPath());
    QCoro::Task<ContainerListing> listing = PodResources::getResourcesInContainer(storage->session(), folderUrl);
    const ContainerListing listed = co_await listing;
    // An encrypted document and a plain copy of the same album count once. Documents are
    // addressed by their stems as listed: the pod layer decodes each segment once itself.
    QStringList stems;
    QStringList listedStems;
    for (const ContainerEntry &entry : listed.files) {
        const std::optional<QString> stem = AlbumDocuments::albumNameOfFile(entry.name);
        QString listedStem = entry.name;
        if (listedStem.endsWith(QStringLiteral(".enc.ttl")))
            listedStem.chop(8);
        // The ending is checked on the listed name too, because five characters are cut from it
        // below: an escaped ending such as "%2Ejson" passes albumNameOfFile but not this. The two
        // lists grow together, so one index serves both: "My Trip" in stems goes with "My%20Trip"
        // in listedStems.
        if (!stem || !listedStem.endsWith(QStringLiteral(".json")) || stems.contains(*stem))
            continue;
        stems.append(*stem);
        listedStems.append(listedStem.chopped(5));
    }
    Read read;
    for (qsizetype i = 0; i < stems.size(); ++i) {
        const QString &stem = stems[i];
        const QString document = QStringLiteral("albums/") + listedStems[i] + QStringLiteral(".json");
        std::optional<PodFiles::VersionedText> stored;
        std::exception_ptr failure;
        try {
            // The file outlives the read, which refers to it.
            const EncryptedJsonFile file = documentFile(document);
            QCoro::Task<std::optional<PodFiles::VersionedText>> reading = file.read(storage->session(), storage->keys());
            stored = co_await reading;
        } catch (const SecurityKeyNeeded &) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // One document the server will not give must not hide every other album.
            const QString text = failureText(failure);
            QUELVIO_LOG << "could not read the album document " << document << ": " << text;
            read.problems.append(QStringLiteral("The album document %1 could not be read: %2").arg(stem, text));
            continue;
        }
        // If there is no stored text, the empty string decodes to no name and no members, and the
        // album appears empty under its stem.
        const QString text = stored ? stored->text : QString();
        const QString name = AlbumDocuments::decodeAlbumName(text).value_or(stem);
        // A favourites document carries no name, so its stem stands in and is caught here, in
        // upper or lower case.
        if (name.toLower() == u"favourites")
            continue;
        // A move to a random name cut short leaves the old document beside the new one.
        if (read.files.contains(name) && AlbumDocuments::isRandomFile(read.files.value(name)) && !AlbumDocuments::isRandomFile(document)) {
            read.leftovers.append(document);
            continue;
        }
        // The listing may give the pair in either order. Here the old document came first: it
        // becomes the leftover, and the inserts below put the random one in its place.
        if (read.files.contains(name) && !AlbumDocuments::isRandomFile(read.files.value(name)) && AlbumDocuments::isRandomFile(document))
            read.leftovers.append(read.files.value(name));
        read.contents.insert(name, AlbumDocuments::memberPaths(AlbumDocuments::decodeAlbum(text)));
        read.files.insert(name, document);
    }
    co_return read;
}

QCoro::Task<> Albums::loadFrom(Storage storage)
{
    // The object may be destroyed while a coroutine is suspended. The pointer is tested before any
    // member is touched again, and m_user is compared so that a result fetched for one user is not
    // put into the state of the next.
    QPointer<Albums> self(this);
    const quint64 user = m_user;
    if (!storage) {
        m_error = QStringLiteral("The albums cannot be read yet.");
        emit changed();
        co_return;
    }
    std::exception_ptr failure;
    try {
        std::optional<Read> read;
        for (int attempt = 0; attempt < loadAttempts; ++attempt) {
            // Taken before the read starts: if save, create or rename raises m_saves meanwhile,
            // the numbers differ and the folder is read again. After the last attempt the result
            // is installed either way.
            const quint64 saves = m_saves;
            QCoro::Task<Read> reading = readAll(storage);
            read = co_await reading;
            if (!self || m_user != user)
                co_return;
            // A write that ended meanwhile may be missing from what was read: read again.
            if (m_saves == saves)
                break;
        }
        install(std::move(*read));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_user != user)
        co_return;
    if (failure)
        readFailed(failure, storage, "albums");
    emit changed();
}

void Albums::install(Read read)
{
    // Copied before the move below empties it. m_stored stays free of unsaved changes, which is
    // why save can fall back on it after a failure.
    m_stored = read.contents;
    m_contents = std::move(read.contents);
    m_files = std::move(read.files);
    for (auto created = m_creating.cbegin(); created != m_creating.cend(); ++created) {
        if (!m_files.contains(created.key())) {
            m_files.insert(created.key(), created.value());
            m_contents.insert(created.key(), {});
        }
    }
    // Applied in the order they were made, so a later change wins over an earlier one. With a and
    // b read and a change that removed b and added c, the album shows a and c. The changes stay in
    // the list, since their saves are still to come.
    for (const Change &change : std::as_const(m_unsaved)) {
        if (m_contents.contains(change.album))
            m_contents.insert(change.album, change.appliedTo(m_contents.value(change.album)));
    }
    m_leftovers = std::move(read.leftovers);
    m_loaded = true;
    // Documents that could not be read do not make the load fail: the other albums are installed
    // and the problems are shown as the error.
    m_error = read.problems.join(u'\n');
}

QCoro::Task<> Albums::ensureAlbumsFolder(Storage storage)
{
    QCoro::Task<> ensuring = storage->ensureFolder(storage->folderUrl(albumsFolderPath()));
    co_await ensuring;
}

// Runs one operation once its turn comes and turns whatever it throws into m_error and false, so
// callers only look at the answer. Much may have changed during the wait, so an operation has to
// look up the state it depends on again when it starts.
QCoro::Task<bool> Albums::chain(Operation operation)
{
    if (m_demo)
        co_return true;
    QPointer<Albums> self(this);
    const quint64 user = m_user;
    QCoro::Task<AsyncLock::Guard> waiting = m_writes.lock();
    // The guard lives in this coroutine's frame and holds the lock until the coroutine ends, on
    // each way out.
    const AsyncLock::Guard turn = co_await waiting;
    if (!self || m_user != user)
        co_return false;
    std::exception_ptr failure;
    try {
        // load runs while the lock is held and must not go through chain itself, or it would wait
        // for its own caller.
        if (!m_loaded) {
            QCoro::Task<> loading = load();
            co_await loading;
            if (!self || m_user != user)
                co_return false;
        }
        // loadFrom keeps its exceptions to itself, so a failed load shows only in the flag.
        // Stopping here keeps the operation from working on albums that were not read.
        if (!m_loaded)
            throw SecurityKeyNeeded(QStringLiteral("albums"));
        // A coroutine lambda reaches its captures through the function object. Taking the
        // operation by value keeps that object in this frame until the task has finished; a
        // reference to the caller's temporary would dangle after the first suspension.
        QCoro::Task<> running = operation(m_storage);
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_user != user)
        co_return false;
    if (failure) {
        m_error = failureText(failure);
        co_return false;
    }
    m_error.clear();
    co_return true;
}

// The edit receives the stored text, or nothing if there is no document, and returns the new text,
// or nothing to leave the document as it is. It should work from the text it is given and not from
// memory, so that changes made elsewhere survive.
QCoro::Task<QSet<QString>> Albums::update(Storage storage, QString document, std::function<std::optional<QString>(std::optional<QString>)> edit)
{
    QCoro::Task<> preparing = ensureAlbumsFolder(storage);
    co_await preparing;
    QCoro::Task<std::optional<QString>> writing = ConfirmedWrites::update(documentFile(document), storage, std::move(edit));
    const std::optional<QString> stored = co_await writing;
    co_return stored ? AlbumDocuments::memberPaths(AlbumDocuments::decodeAlbum(*stored)) : QSet<QString>();
}

QCoro::Task<> Albums::removeDocument(Storage storage, QString document)
{
    QCoro::Task<> removing = ConfirmedWrites::remove(documentFile(document), storage);
    co_await removing;
}

Albums::Change Albums::applyMembers(const QString &album, const QSet<QString> &members)
{
    // The subscript creates a missing album, so callers check that the name exists first. The
    // differences are taken before the assignment, since current refers to the stored set: going
    // from a and b to b and c records c as added and a as removed.
    QSet<QString> &current = m_contents[album];
    Change change{++m_changes, album, members - current, current - members};
    current = members;
    m_unsaved.append(change);
    return change;
}

// A change that was just saved or given up has to leave m_unsaved before this is called, or it is
// applied once more. With a and b stored and a waiting change that adds c, the album shows a, b
// and c.
void Albums::adopt(const QString &album, const QSet<QString> &stored)
{
    m_stored.insert(album, stored);
    // An album deleted in the meantime must not come back through a late write.
    if (!m_contents.contains(album))
        return;
    QSet<QString> members = stored;
    for (const Change &change : std::as_const(m_unsaved)) {
        if (change.album == album)
            members = change.appliedTo(members);
    }
    m_contents.insert(album, members);
}

// The old name must exist, as taking a missing entry would create an empty album under the new
// one. Waiting changes are renamed too, because save finds their document through the album name
// they carry.
void Albums::moveAlbum(const QString &from, const QString &to)
{
    m_contents.insert(to, m_contents.take(from));
    m_files.insert(to, m_files.take(from));
    if (m_stored.contains(from))
        m_stored.insert(to, m_stored.take(from));
    for (Change &change : m_unsaved) {
        if (change.album == from)
            change.album = to;
    }
}

QCoro::Task<bool> Albums::save(QList<Change> changes)
{
    QPointer<Albums> self(this);
    const quint64 user = m_user;
    QCoro::Task<bool> saving = chain([this, changes](Storage storage) -> QCoro::Task<> {
        for (const Change &change : changes) {
            // The album went, or its name changed: its change was carried along.
            const auto unsaved = std::find_if(m_unsaved.cbegin(), m_unsaved.cend(), [&change](const Change &c) { return c.id == change.id; });
            if (unsaved == m_unsaved.cend() || !m_contents.contains(unsaved->album))
                continue;
            // A copy, because m_unsaved may grow or shrink while the write is suspended, which
            // would leave the iterator invalid.
            const Change current = *unsaved;
            // Applied to what is stored, so that what another device added stays.
            QCoro::Task<QSet<QString>> writing = update(storage, m_files.value(current.album), [current](std::optional<QString> text) -> std::optional<QString> {
                const QSet<QString> before = text ? AlbumDocuments::memberPaths(AlbumDocuments::decodeAlbum(*text)) : QSet<QString>();
                const QSet<QString> after = current.appliedTo(before);
                // A missing document is written even when the set comes out equal, so that the
                // album exists afterwards.
                if (text && after == before)
                    return std::nullopt;
                // The stored name is kept where there is one, so saving members does not undo a
                // rename made on another device.
                return AlbumDocuments::encodeAlbum(text ? AlbumDocuments::decodeAlbumName(*text).value_or(current.album) : current.album, after);
            });
            const QSet<QString> stored = co_await writing;
            // Removed before adopt, which would otherwise lay the saved change over the stored
            // members again.
            m_unsaved.removeIf([&current](const Change &c) { return c.id == current.id; });
            ++m_saves;
            adopt(current.album, stored);
        }
    });
    const bool saved = co_await saving;
    if (!self || m_user != user)
        co_return false;
    if (!saved) {
        // Only these changes go: others made since were promised to their callers.
        QSet<QString> albums;
        // Changes written before the failure have already left m_unsaved and stay. The album name
        // comes from the unsaved entry, since a rename may have altered it after the caller's copy
        // was made.
        for (const Change &change : changes) {
            for (const Change &unsaved : std::as_const(m_unsaved)) {
                if (unsaved.id == change.id)
                    albums.insert(unsaved.album);
            }
            m_unsaved.removeIf([&change](const Change &c) { return c.id == change.id; });
        }
        for (const QString &album : albums)
            adopt(album, m_stored.value(album));
    }
    emit changed();
    co_return saved;
}

QCoro::Task<bool> Albums::create(QString name)
{
    if (m_contents.contains(name))
        co_return true;
    if (const QString refusal = validateName(name, {}); !refusal.isEmpty()) {
        m_error = refusal;
        emit changed();
        co_return false;
    }
    QPointer<Albums> self(this);
    const quint64 user = m_user;
    const QString document = m_demo ? name : newDocument();
    m_contents.insert(name, {});
    m_files.insert(name, document);
    // Entered before the first suspension, so that a load which does not find the document yet
    // keeps the album.
    m_creating.insert(name, document);
    emit changed();
    QCoro::Task<bool> saving = chain([this, name, document](Storage storage) -> QCoro::Task<> {
        // The album may have been deleted while this waited for the lock; writing now would bring
        // its document back.
        if (m_files.value(name) != document)
            co_return;
        QCoro::Task<QSet<QString>> writing = update(storage, document, [name](std::optional<QString> text) -> std::optional<QString> {
            // A document that already exists is left alone, so its members are not replaced by an
            // empty list.
            return text ? std::nullopt : std::optional(AlbumDocuments::encodeAlbum(name, {}));
        });
        const QSet<QString> stored = co_await writing;
        ++m_saves;
        adopt(name, stored);
    });
    const bool saved = co_await saving;
    if (!self || m_user != user)
        co_return false;
    m_creating.remove(name);
    // Undone only if the name still belongs to this document. Changes made to the album meanwhile
    // go with it, as they have nowhere to be written.
    if (!saved && m_files.value(name) == document) {
        m_contents.remove(name);
        m_files.remove(name);
        m_unsaved.removeIf([&name](const Change &change) { return change.album == name; });
    }
    emit changed();
    co_return saved;
}

QCoro::Task<bool> Albums::add(QString name, QList<MediaItem> items)
{
    if (!m_contents.contains(name))
        co_return false;
    const QSet<QString> paths = filePaths(items);
    // One path that may not be a member refuses the whole call, before anything has changed in
    // memory.
    if (!m_demo && AlbumDocuments::memberPaths(paths) != paths) {
        m_error = QStringLiteral("Only photos and videos of your library, or shared with you, can go into an album.");
        emit changed();
        co_return false;
    }
    const Change change = applyMembers(name, m_contents.value(name) | paths);
    if (change.added.isEmpty())
        co_return true;
    emit changed();
    QCoro::Task<bool> saving = save({change});
    co_return co_await saving;
}

QCoro::Task<bool> Albums::remove(QString name, QList<MediaItem> items)
{
    if (!m_contents.contains(name))
        co_return true;
    QSet<QString> paths;
    // Folders need no filter here: subtracting a path that is not a member has no effect.
    for (const MediaItem &item : items)
        paths.insert(item.path());
    const Change change = applyMembers(name, m_contents.value(name) - paths);
    if (change.removed.isEmpty())
        co_return true;
    emit changed();
    QCoro::Task<bool> saving = save({change});
    co_return co_await saving;
}

// Unlike a change of members, a new name shows in memory only after the write has succeeded, so a
// failure needs no undoing.
QCoro::Task<bool> Albums::rename(QString oldName, QString newName)
{
    if (!m_contents.contains(oldName) || oldName == newName)
        co_return true;
    if (const QString refusal = validateName(newName, oldName); !refusal.isEmpty()) {
        m_error = refusal;
        emit changed();
        co_return false;
    }
    QPointer<Albums> self(this);
    const quint64 user = m_user;
    const QString document = m_files.value(oldName);
    QCoro::Task<bool> renaming = chain([this, oldName, newName, document](Storage storage) -> QCoro::Task<> {
        // Read once the turn has come, so it reflects the writes that ran before. It is used only
        // if the document is missing and has to be written anew.
        const QSet<QString> known = m_stored.value(oldName);
        // Always the album's own document: its address and its access list stay as they are.
        QCoro::Task<QSet<QString>> writing = update(storage, document, [newName, known](std::optional<QString> text) -> std::optional<QString> {
            if (text && AlbumDocuments::decodeAlbumName(*text) == newName)
                return std::nullopt;
            return AlbumDocuments::encodeAlbum(newName, text ? AlbumDocuments::memberPaths(AlbumDocuments::decodeAlbum(*text)) : known);
        });
        const QSet<QString> stored = co_await writing;
        ++m_saves;
        if (m_files.value(oldName) == document) {
            moveAlbum(oldName, newName);
            adopt(newName, stored);
        }
    });
    const bool renamed = co_await renaming;
    if (!self || m_user != user)
        co_return false;
    emit changed();
    co_return renamed;
}

QCoro::Task<bool> Albums::deleteAlbum(QString name)
{
    if (!m_contents.contains(name))
        co_return true;
    QPointer<Albums> self(this);
    const quint64 user = m_user;
    const QString document = m_files.value(name);
    // The document goes first (its grants with it); the album leaves memory only once it is gone.
    QCoro::Task<bool> deleting = chain([this, document](Storage storage) { return removeDocument(storage, document); });
    const bool deleted = co_await deleting;
    if (!self || m_user != user)
        co_return false;
    // The name may belong to another document by now, and that album must stay. Dropping the
    // unsaved changes makes saves still waiting for it skip them.
    if (deleted && m_files.value(name) == document) {
        m_contents.remove(name);
        m_files.remove(name);
        m_stored.remove(name);
        m_unsaved.removeIf([&name](const Change &change) { return change.album == name; });
    }
    emit changed();
    co_return deleted;
}

QCoro::Task<bool> Albums::forget(QStringList paths)
{
    QCoro::Task<bool> changing = changeEach([paths](const QSet<QString> &members) { return MemberMoves::withoutForgotten(members, paths); });
    co_return co_await changing;
}

QCoro::Task<bool> Albums::retarget(QMap<QString, QString> moves)
{
    if (moves.isEmpty())
        co_return true;
    QCoro::Task<bool> changing = changeEach([moves](const QSet<QString> &members) { return MemberMoves::retarget(members, moves); });
    co_return co_await changing;
}

// Memory changes for all albums first, then one save writes them in a single turn of the lock. If
// a write fails, the changes after it are not tried and are taken back along with it, while those
// already written stay.
QCoro::Task<bool> Albums::changeEach(std::function<QSet<QString>(QSet<QString>)> next)
{
    QList<Change> changes;
    // names() returns a copy, so the loop does not walk the hash that applyMembers writes to.
    for (const QString &name : names()) {
        const QSet<QString> members = next(m_contents.value(name));
        if (members != m_contents.value(name))
            changes.append(applyMembers(name, members));
    }
    if (changes.isEmpty())
        co_return true;
    emit changed();
    QCoro::Task<bool> saving = save(changes);
    co_return co_await saving;
}

QCoro::Task<QStringList> Albums::moveToRandomNames(Carry carry)
{
    QPointer<Albums> self(this);
    QStringList problems;
    const QStringList leftovers = m_leftovers;
    for (const QString &leftover : leftovers) {
        QCoro::Task<bool> removing = chain([this, leftover](Storage storage) { return removeDocument(storage, leftover); });
        const bool removed = co_await removing;
        if (!self)
            co_return problems;
        if (!removed)
            QUELVIO_LOG << "could not remove the old album document " << leftover << ": " << m_error;
    }
    // Dropped even where the removal failed: the next load finds a document that is still there
    // and lists it again.
    for (const QString &leftover : leftovers)
        m_leftovers.removeAll(leftover);
    for (const QString &name : names()) {
        const QString old = m_files.value(name);
        // Albums deleted since the names were taken have no document, and those already moved are
        // skipped, so another call takes up only what is left.
        if (old.isEmpty() || AlbumDocuments::isRandomFile(old))
            continue;
        const QString fresh = newDocument();
        // Shared with the operation, so the problem lines of carry are still reported when a later
        // step throws.
        auto carried = std::make_shared<QStringList>();
        QCoro::Task<bool> moving = chain([this, name, old, fresh, carry, carried](Storage storage) -> QCoro::Task<> {
            if (m_files.value(name) != old)
                co_return;
            // Taken from memory, so unsaved changes are included. Their own saves may apply them
            // again, which leaves a set as it is.
            const QString text = AlbumDocuments::encodeAlbum(name, AlbumDocuments::memberPaths(m_contents.value(name)));
            QCoro::Task<> writing = ConfirmedWrites::write(documentFile(fresh), storage, text);
            co_await writing;
            QCoro::Task<QStringList> carrying = carry(name, documentFile(fresh).url(*storage->session()));
            *carried = co_await carrying;
            // From here the new document holds everything: a failed removal only leaves the old one.
            m_files.insert(name, fresh);
            // Noted before the removal and struck off after it, so a removal that throws leaves
            // the old document for the next call to clear away.
            m_leftovers.append(old);
            QCoro::Task<> removing = removeDocument(storage, old);
            co_await removing;
            m_leftovers.removeAll(old);
        });
        const bool moved = co_await moving;
        if (!self)
            co_return problems;
        problems.append(*carried);
        if (!moved)
            problems.append(name + QStringLiteral(": ") + (m_error.isEmpty() ? QStringLiteral("could not be moved") : m_error));
    }
    emit changed();
    co_return problems;
}

// The counters run on, so an id given to an earlier user's change is not given out again.
void Albums::forgetUser()
{
    forgetUserState();
    m_contents.clear();
    m_files.clear();
    m_stored.clear();
    m_unsaved.clear();
    m_creating.clear();
    m_leftovers.clear();
    emit changed();
}

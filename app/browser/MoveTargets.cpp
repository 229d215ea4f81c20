/*
 * Walks the library's folders level by level to find a place for the selected items. start()
 * copies the paths it needs from the selection, and each step then changes m_trail and calls
 * list(), which clears the old rows and starts listed(). That coroutine waits for the storage and
 * publishes its rows only if the object still exists and no newer listing has begun. The last step
 * of m_trail is the folder shown, and changed() announces the properties together.
 */
#include "browser/MoveTargets.h"

#include "albums/FailureText.h"
#include "core/Detach.h"
#include "ops/OpsText.h"
#include "shell/ModelSet.h"
#include "storage/LibraryFolders.h"
#include "storage/PodMediaService.h"

#include <QtCore/QCollator>

MoveTargets::MoveTargets(QObject *parent) : QObject(parent) {}

QStringList MoveTargets::crumbs() const
{
    QStringList names;
    for (const Step &step : m_trail)
        names.append(step.name);
    return names;
}

bool MoveTargets::allowed(const QString &folder) const
{
    if (m_sources.contains(folder) || LibraryFolders::importRefusal(folder))
        return false;
    // The added slash keeps siblings apart: with "a/trip" moved, "a/trip/day" is refused but
    // "a/trip2" is not.
    return std::none_of(m_movedFolders.cbegin(), m_movedFolders.cend(),
                        [&folder](const QString &moved) { return folder == moved || folder.startsWith(moved + u'/'); });
}

void MoveTargets::start()
{
    m_moving.clear();
    m_sources.clear();
    m_movedFolders.clear();
    m_trail.clear();
    ModelSet *models = m_state ? m_state->models() : nullptr;
    if (!models || !models->storage())
        return;
    for (const MediaItem &item : m_state->selectedItems()) {
        m_moving.append(item.path());
        m_sources.insert(OpsText::parentOf(item.path()));
        if (item.isFolder())
            m_movedFolders.append(item.path());
    }
    m_trail.append({models->storage()->rootPath(), QStringLiteral("Library")});
    list();
}

void MoveTargets::openFolder(const QString &path, const QString &name)
{
    if (path.isEmpty() || !path.startsWith(this->path() + u'/'))
        return;
    m_trail.append({path, name});
    list();
}

void MoveTargets::openLevel(int level)
{
    // The last level is already shown, so choosing it does nothing: with three steps, levels 0 and
    // 1 are accepted and 2 is not.
    if (level < 0 || level >= m_trail.size() - 1)
        return;
    m_trail.resize(level + 1);
    list();
}

void MoveTargets::list()
{
    m_folders.clear();
    m_error.clear();
    m_loading = true;
    emit changed();
    // Only the answer for the folder shown now is taken; an earlier one arriving late is dropped.
    detach(listed(path(), ++m_generation), "listing the folders to move into");
}

// The folder is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> MoveTargets::listed(QString folder, int generation)
{
    // The object can be deleted during the wait, so members may be touched after it only once self
    // has been tested.
    QPointer<MoveTargets> self(this);
    ModelSet *models = m_state ? m_state->models() : nullptr;
    if (!models || !models->storage())
        co_return;
    // This copy keeps the service alive until the listing is done.
    const std::shared_ptr<PodMediaService> storage = models->storage();
    QVariantList found;
    QString failure;
    try {
        QCoro::Task<QList<MediaItem>> listing = storage->listFolder(folder);
        QList<MediaItem> items = co_await listing;
        items.removeIf([](const MediaItem &item) { return !item.isFolder() || item.sharedBy() || LibraryFolders::importRefusal(item.path()); });
        QCollator collator;
        // Digits compare as numbers, so "Trip 2" comes before "Trip 10".
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(items.begin(), items.end(), [&collator](const MediaItem &a, const MediaItem &b) { return collator.compare(a.name(), b.name()) < 0; });
        if (!self)
            co_return;
        for (const MediaItem &item : std::as_const(items)) {
            // A moved folder cannot be opened: neither it nor anything inside it is a place to go.
            const bool moved = std::any_of(m_movedFolders.cbegin(), m_movedFolders.cend(), [&item](const QString &path) {
                return item.path() == path || item.path().startsWith(path + u'/');
            });
            found.append(QVariantMap{{QStringLiteral("name"), item.name()},
                                     {QStringLiteral("path"), item.path()},
                                     {QStringLiteral("enabled"), !moved},
                                     {QStringLiteral("itemsHere"), m_sources.contains(item.path())}});
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // A failure arrives here without self having been tested, so the test is needed again, and
    // before m_generation is read.
    if (!self || generation != m_generation)
        co_return;
    m_folders = found;
    m_error = failure;
    m_loading = false;
    emit changed();
}

/*
 * Compares new inputs and the current day with those of the last update and rebuilds only what
 * they affect: day groups, memories or the joined item list. update() stores the results at once
 * but only marks them as pending; announce() then emits changed() once, however many updates came
 * before it.
 */
#include "timeline/TimelineContent.h"

namespace {

bool sameRecords(const QList<MediaItem> &a, const QList<MediaItem> &b)
{
    // The four-iterator form also compares lengths; the same records in another order count as a
    // change.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const MediaItem &x, const MediaItem &y) { return x.isSameRecord(y); });
}

} // namespace

void TimelineContent::setClock(TimelineClock clock)
{
    m_clock = std::move(clock);
    // A null date equals no valid today, so the next update() rebuilds groups and memories under
    // the new clock.
    m_today = QDate();
}

bool TimelineContent::update(const QList<MediaItem> &folders, const QList<MediaItem> &files,
                             const QList<MediaItem> &memorySource)
{
    const QDate today = m_clock.today();
    const bool newDay = today != m_today;
    const bool newFolders = !sameRecords(folders, m_folders);
    const bool newFiles = newDay || !sameRecords(files, m_files);
    const bool newMemories = newDay || !sameRecords(memorySource, m_memorySource);
    if (!newFolders && !newFiles && !newMemories)
        return false;
    m_today = today;
    if (newFiles) {
        m_files = files;
        // Has to come before the memories below, which may reuse m_fileDays. When the files are
        // unchanged, the days kept from an earlier update still match them.
        m_fileDays = ItemDays::of(files, m_clock.zone);
        m_dayGroups = groupByDay(files, m_fileDays, today);
    }
    if (newMemories) {
        m_memorySource = memorySource;
        // Usually the very files shown: their days are read already.
        m_memories = sameRecords(memorySource, files) ? Memories::of(memorySource, m_fileDays, today)
                                                      : Memories::of(memorySource, m_clock);
    }
    if (newFolders || newFiles) {
        m_folders = folders;
        m_groups.clear();
        if (!folders.isEmpty())
            m_groups.append({QStringLiteral("Folders"), std::nullopt, folders});
        m_groups.append(m_dayGroups);
        m_items.clear();
        m_items.reserve(folders.size() + files.size());
        m_firstIndexes.clear();
        for (const TimelineGroup &group : m_groups) {
            // Taken before the append: 3 folders and then a day of 5 files give 0 and 3, and the
            // next day starts at 8.
            m_firstIndexes.append(m_items.size());
            m_items.append(group.items);
        }
    }
    m_pending = true;
    return true;
}

void TimelineContent::announce()
{
    if (!m_pending)
        return;
    m_pending = false;
    emit changed();
}

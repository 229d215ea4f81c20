#pragma once

#include "timeline/DayGroups.h"
#include "timeline/Memories.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The groups and memories the timeline shows, kept until their items or the current day change:
// grouping a large library is the costly part, and neither a resize nor a change of selection
// needs it again.
class TimelineContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the browser state")
public:
    using QObject::QObject;

    void setClock(TimelineClock clock);

    // Folders in the order to show them, files in any order; memories come from memorySource.
    // Tells whether anything changed; changed() follows only from announce(), so that the
    // owner can first bring the item model the tiles read in line with items().
    bool update(const QList<MediaItem> &folders, const QList<MediaItem> &files, const QList<MediaItem> &memorySource);
    void announce();

    [[nodiscard]] const QList<TimelineGroup> &groups() const { return m_groups; }
    [[nodiscard]] const QList<TimelineMemory> &memories() const { return m_memories; }
    // Every item in the order of the groups: the numbering of the tiles.
    [[nodiscard]] const QList<MediaItem> &items() const { return m_items; }
    // Where each group's items begin in items().
    [[nodiscard]] const QList<qsizetype> &firstIndexes() const { return m_firstIndexes; }

signals:
    void changed();

private:
    TimelineClock m_clock;
    QDate m_today;
    QList<MediaItem> m_folders;
    QList<MediaItem> m_files;
    QList<MediaItem> m_memorySource;
    ItemDays m_fileDays;
    QList<TimelineGroup> m_dayGroups;
    QList<TimelineGroup> m_groups;
    QList<TimelineMemory> m_memories;
    QList<MediaItem> m_items;
    QList<qsizetype> m_firstIndexes;
    bool m_pending = false;
};

/*
 * Serves a stored list of memories to QML, one row each. A new list replaces the old one inside a
 * model reset, and data() then builds the texts and reads the first item on demand from the stored
 * copy.
 */
#include "timeline/MemoriesModel.h"

void MemoriesModel::setMemories(const QList<TimelineMemory> &memories)
{
    // Compared before the assignment, while the old size is still there; a new list of equal
    // length resets the rows without countChanged().
    const bool countChanges = memories.size() != m_memories.size();
    beginResetModel();
    m_memories = memories;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int MemoriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_memories.size());
}

QVariant MemoriesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TimelineMemory &memory = m_memories[index.row()];
    // constFirst() needs a non-empty list. Memories::of() keeps to that by leaving out empty
    // windows, and any other source of memories has to as well.
    const MediaItem &first = memory.items.constFirst();
    switch (role) {
    case LabelRole:
        return Memories::label(memory.yearsAgo);
    case TooltipRole:
        return memoryTooltip(memory);
    case ItemCountRole:
        return int(memory.items.size());
    case UrlRole:
        return first.url();
    case KindRole:
        return first.kind() ? MediaKinds::label(*first.kind()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> MemoriesModel::roleNames() const
{
    return {{LabelRole, "label"}, {TooltipRole, "tooltip"}, {ItemCountRole, "itemCount"}, {UrlRole, "url"}, {KindRole, "kind"}};
}

QString memoryTooltip(const TimelineMemory &memory)
{
    const qsizetype n = memory.items.size();
    return Memories::label(memory.yearsAgo) + QStringLiteral(": ") + QString::number(n) +
           (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

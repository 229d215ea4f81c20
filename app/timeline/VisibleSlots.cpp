/*
 * Fits the rows to a new list of entries: rows whose key is still wanted are kept, leftover rows
 * go to unmatched entries, and only then are rows inserted or removed. Row order therefore says
 * nothing about order on screen; delegates must place themselves by the place roles.
 */
#include "timeline/VisibleSlots.h"

void VisibleSlots::show(const std::vector<SlotEntry> &entries)
{
    // Keys must be unique within entries, since a repeated key keeps just its last index here.
    QHash<qsizetype, size_t> wanted;
    wanted.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        wanted.insert(entries[i].key, i);

    std::vector<bool> placed(entries.size(), false);
    std::vector<int> freeRows;
    for (int row = 0; row < int(m_slots.size()); ++row) {
        const auto found = wanted.constFind(m_slots[size_t(row)].key);
        if (found == wanted.cend()) {
            freeRows.push_back(row);
            continue;
        }
        placed[*found] = true;
        if (m_slots[size_t(row)] != entries[*found]) {
            m_slots[size_t(row)] = entries[*found];
            emit dataChanged(index(row), index(row), placeRoles());
        }
    }

    std::vector<SlotEntry> added;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (placed[i])
            continue;
        if (freeRows.empty()) {
            added.push_back(entries[i]);
            continue;
        }
        const int row = freeRows.back();
        freeRows.pop_back();
        m_slots[size_t(row)] = entries[i];
        // Without a role list every role counts as changed, which is needed because the row now
        // has another key.
        emit dataChanged(index(row), index(row));
    }

    // Entries are added only once the free rows have run out, so one call never both inserts and
    // removes. With five rows, three kept and four entries, one free row is reused and one
    // removed.
    if (!added.empty()) {
        const int first = int(m_slots.size());
        beginInsertRows({}, first, first + int(added.size()) - 1);
        m_slots.insert(m_slots.end(), added.begin(), added.end());
        endInsertRows();
    }
    // Highest first, so the rows still to remove keep their numbers.
    std::sort(freeRows.begin(), freeRows.end(), std::greater<>());
    for (const int row : freeRows) {
        beginRemoveRows({}, row, row);
        m_slots.erase(m_slots.begin() + row);
        endRemoveRows();
    }
    if (!added.empty() || !freeRows.empty())
        emit countChanged();
}

void VisibleSlots::refresh()
{
    if (!m_slots.empty())
        emit dataChanged(index(0), index(count() - 1));
}

int VisibleSlots::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_slots.size());
}

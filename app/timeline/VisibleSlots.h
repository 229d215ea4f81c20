#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <vector>

// A place in the visible part of the timeline: what is shown there (key) and where.
struct SlotEntry {
    qsizetype key = 0;
    double x = 0;
    double y = 0;
    double width = 0;

    bool operator==(const SlotEntry &) const = default;
};

// The rows of a Repeater over what is on screen. An entry that stays visible keeps its row;
// an entry that scrolls away hands its row to one that scrolls in, so a scroll rebinds the
// delegates it has instead of creating and destroying them. Rows are only added when more is
// visible than before and removed when less is, so there are never more delegates than entries.
class VisibleSlots : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    void show(const std::vector<SlotEntry> &entries);
    // What the keys stand for changed: every row reads its data again.
    void refresh();
    [[nodiscard]] int count() const { return int(m_slots.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;

signals:
    void countChanged();

protected:
    // The roles that carry the place: changed alone when an entry only moves.
    [[nodiscard]] virtual QList<int> placeRoles() const = 0;
    [[nodiscard]] const SlotEntry &slotAt(const QModelIndex &index) const { return m_slots[size_t(index.row())]; }

private:
    std::vector<SlotEntry> m_slots;
};

/*
 * Joins two sources in each row: the place comes from the slot, and other roles come from the item
 * model at the row given by the slot's key. Changes in the item model are announced again for the
 * tiles on screen.
 */
#include "timeline/VisibleTiles.h"

void VisibleTiles::setItemModel(QAbstractItemModel *model)
{
    if (model == m_items)
        return;
    // The old model is let go first, or its later changes would still be announced here.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    // The role names depend on the item model, and a reset makes views read them again.
    beginResetModel();
    m_items = model;
    endResetModel();
    if (!model)
        return;
    // Selections and hearts change the item model's flags in place; the tiles on screen follow.
    m_connections.append(connect(model, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) { passOnChange(roles); }));
    m_connections.append(connect(model, &QAbstractItemModel::modelReset, this, [this] { passOnChange({}); }));
}

// The source's row range is not mapped to slots: every tile on screen is announced, with the roles
// passed on. An empty list, as after a model reset, means all roles.
void VisibleTiles::passOnChange(const QList<int> &roles)
{
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), roles);
}

QVariant VisibleTiles::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const SlotEntry &slot = slotAt(index);
    switch (role) {
    case ItemIndexRole:
        return int(slot.key);
    case TileXRole:
        return slot.x;
    case TileYRole:
        return slot.y;
    case TileSideRole:
        return slot.width;
    default:
        // The item model can shrink before the timeline hears of new content.
        if (!m_items || slot.key >= m_items->rowCount())
            return {};
        return m_items->data(m_items->index(int(slot.key), 0), role);
    }
}

QHash<int, QByteArray> VisibleTiles::roleNames() const
{
    QHash<int, QByteArray> names = m_items ? m_items->roleNames() : QHash<int, QByteArray>();
    // Inserted after the item model's names, so these win if a role number is the same.
    names.insert(ItemIndexRole, "itemIndex");
    names.insert(TileXRole, "tileX");
    names.insert(TileYRole, "tileY");
    names.insert(TileSideRole, "tileSide");
    return names;
}

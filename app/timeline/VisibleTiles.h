#pragma once

#include "timeline/VisibleSlots.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

// The tiles on screen. A slot's key is the item's row in the item model, whose roles each row
// passes on, with the tile's place: itemIndex, tileX, tileY and tileSide.
class VisibleTiles : public VisibleSlots {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the timeline view")
public:
    enum Role { ItemIndexRole = Qt::UserRole + 1000, TileXRole, TileYRole, TileSideRole };
    Q_ENUM(Role)

    using VisibleSlots::VisibleSlots;

    void setItemModel(QAbstractItemModel *model);
    [[nodiscard]] QAbstractItemModel *itemModel() const { return m_items; }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> placeRoles() const override { return {TileXRole, TileYRole, TileSideRole}; }

private:
    void passOnChange(const QList<int> &roles);

    QPointer<QAbstractItemModel> m_items;
    QList<QMetaObject::Connection> m_connections;
};

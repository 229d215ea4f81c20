#pragma once

#include "timeline/Memories.h"

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The cards of the memories strip, one per memory, each showing its first item.
class MemoriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the timeline view")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, TooltipRole, ItemCountRole, UrlRole, KindRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void setMemories(const QList<TimelineMemory> &memories);
    [[nodiscard]] int count() const { return int(m_memories.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<TimelineMemory> m_memories;
};

// The card's tooltip: its label, ": " and the number of items ("1 year ago: 3 items").
[[nodiscard]] QString memoryTooltip(const TimelineMemory &memory);

#pragma once

#include "library/MediaItem.h"

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <functional>

// A list of items as QML delegates see them.
class MediaItemModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filled by the browser state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        UrlRole,
        IsFolderRole,
        KindRole,
        SharedByRole,
        KindLabelRole,
        SizeTextRole,
        ModifiedTextRole,
        DetailsRole,
        TooltipRole,
        SelectedRole,
        FavouriteRole,
        SharedOutRole,
    };
    Q_ENUM(Role)

    // Answers the per-item flags (selected, favourite, shared out) that live in other models.
    using FlagSource = std::function<bool(const MediaItem &, Role)>;

    using QAbstractListModel::QAbstractListModel;

    void setItems(QList<MediaItem> items);
    void setFlagSource(FlagSource source) { m_flagSource = std::move(source); }
    // Tells the views that flags changed without rebuilding their delegates.
    void refreshFlags();
    [[nodiscard]] const QList<MediaItem> &items() const { return m_items; }
    [[nodiscard]] int count() const { return int(m_items.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<MediaItem> m_items;
    FlagSource m_flagSource;
};

// Texts of a tile and a list row.
[[nodiscard]] QString kindLabelOf(const MediaItem &item);
[[nodiscard]] QString detailsOf(const MediaItem &item);
[[nodiscard]] QString escapeMarkdown(const QString &text);
[[nodiscard]] QString mediaTooltipMarkdown(const MediaItem &item);

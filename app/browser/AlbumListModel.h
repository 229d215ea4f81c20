#pragma once

#include "library/MediaItem.h"
#include "library/MediaItemModel.h"
#include "shell/ViewPrefs.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

class Albums;

// One row of the album list.
struct AlbumEntry {
    // The album's identity in the list: an own album's name, a shared album's document address.
    QString key;
    QString name;
    // A shared album's distinct title; none for own albums.
    std::optional<QString> title;
    QList<MediaItem> items;
    // A shared album's owner (a WebID); none for own albums.
    std::optional<QString> owner;
    // An own album the user shares with someone.
    bool shared = false;
};

// The rows of the Albums section, each with the tiles of its strip. Rows are told apart by key,
// so a row keeps its tiles and whether it is open across rebuilds.
class AlbumListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filled by the browser state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        TitleRole,
        // The title in double quotation marks, escaped for the Markdown of the tooltips.
        QuotedTitleRole,
        OwnerRole,
        OwnRole,
        SharedRole,
        SubtitleRole,
        ItemsRole,
        ExpandedRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    // The own albums in their names' order, each with the index items among its members.
    [[nodiscard]] static QList<AlbumEntry> ownEntries(const Albums &albums, const QList<MediaItem> &indexItems, MediaSortOption sort);
    // "3 items · shared": the number of items, and whether the user shares the album.
    [[nodiscard]] static QString subtitleOf(const AlbumEntry &entry);

    void setEntries(QList<AlbumEntry> entries);
    // The tiles' flags: called for every item of every row.
    void setFlagSource(std::function<bool(const QString &key, const MediaItem &, MediaItemModel::Role)> source);
    void refreshFlags();
    [[nodiscard]] const QList<AlbumEntry> &entries() const { return m_entries; }
    [[nodiscard]] std::optional<AlbumEntry> entry(const QString &key) const;
    [[nodiscard]] int count() const { return int(m_entries.size()); }
    Q_INVOKABLE void setExpanded(const QString &key, bool expanded);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    MediaItemModel *tilesOf(const QString &key);

    QList<AlbumEntry> m_entries;
    std::vector<std::pair<QString, std::unique_ptr<MediaItemModel>>> m_tiles;
    // Rows start open, showing their tiles.
    QSet<QString> m_collapsed;
    std::function<bool(const QString &, const MediaItem &, MediaItemModel::Role)> m_flagSource;
};

/*
 * Presents albums as a flat list in which each row carries its own model of tiles. Rows, tile
 * models and the collapsed state are tied together by the entry's key, not by row number, so they
 * survive reordering. setEntries() is the way in for new data: it fills the tile models and then
 * tells the views, either with a light update or a full reset. Flags on tiles are answered by one
 * function set from outside, which receives the album's key along with the item.
 */
#include "browser/AlbumListModel.h"

#include "albums/Albums.h"
#include "browser/MediaSorting.h"

QList<AlbumEntry> AlbumListModel::ownEntries(const Albums &albums, const QList<MediaItem> &indexItems, MediaSortOption sort)
{
    QList<AlbumEntry> entries;
    for (const QString &name : albums.names()) {
        const QSet<QString> members = albums.members(name);
        QList<MediaItem> items;
        for (const MediaItem &item : indexItems) {
            // Members missing from the index are left out, so the count in the subtitle covers the
            // items found, not all the members.
            if (members.contains(item.path()))
                items.append(item);
        }
        // The name serves as the key, so a renamed album counts as a new row.
        entries.append({name, name, std::nullopt, sortedForBrowser(items, sort), std::nullopt, false});
    }
    return entries;
}

QString AlbumListModel::subtitleOf(const AlbumEntry &entry)
{
    const qsizetype count = entry.items.size();
    // Gives "1 item", "0 items" or, for a shared album of three, "3 items · shared".
    QString subtitle = QString::number(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
    if (entry.shared)
        subtitle += QStringLiteral(" · shared");
    return subtitle;
}

void AlbumListModel::setEntries(QList<AlbumEntry> entries)
{
    // Equal keys in the same order, and equally many: the rows stand, and an update spares the
    // views a reset.
    const bool sameRows = std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(), m_entries.cend(),
                                     [](const AlbumEntry &a, const AlbumEntry &b) { return a.key == b.key; });
    if (sameRows) {
        m_entries = std::move(entries);
        for (const AlbumEntry &entry : std::as_const(m_entries))
            tilesOf(entry.key)->setItems(entry.items);
        // An empty list has no first or last row to name.
        if (!m_entries.isEmpty())
            emit dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    const bool countChanges = entries.size() != m_entries.size();
    // Covers added, removed and reordered rows alike. Swapping two albums resets the model but
    // leaves the count unchanged.
    beginResetModel();
    m_entries = std::move(entries);
    // Strips of rows that went are dropped; those that stay keep their model, and so their tiles.
    std::erase_if(m_tiles, [this](const auto &tiles) {
        return std::none_of(m_entries.cbegin(), m_entries.cend(), [&tiles](const AlbumEntry &entry) { return entry.key == tiles.first; });
    });
    for (const AlbumEntry &entry : std::as_const(m_entries))
        tilesOf(entry.key)->setItems(entry.items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void AlbumListModel::setFlagSource(std::function<bool(const QString &, const MediaItem &, MediaItemModel::Role)> source)
{
    // Tile models look the function up when asked, so existing ones use the new one too;
    // refreshFlags() makes them announce it.
    m_flagSource = std::move(source);
}

void AlbumListModel::refreshFlags()
{
    for (const auto &[key, tiles] : m_tiles)
        tiles->refreshFlags();
}

std::optional<AlbumEntry> AlbumListModel::entry(const QString &key) const
{
    for (const AlbumEntry &entry : m_entries) {
        if (entry.key == key)
            return entry;
    }
    return std::nullopt;
}

void AlbumListModel::setExpanded(const QString &key, bool expanded)
{
    // The set holds the collapsed keys, so a key never seen counts as expanded. Asking to expand a
    // key that is not in the set, or to collapse one that is, changes nothing.
    if (expanded != m_collapsed.contains(key))
        return;
    if (expanded)
        m_collapsed.remove(key);
    else
        m_collapsed.insert(key);
    // A key without a row is remembered all the same and applies once such a row appears.
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].key == key)
            emit dataChanged(index(row), index(row), {ExpandedRole});
    }
}

MediaItemModel *AlbumListModel::tilesOf(const QString &key)
{
    for (const auto &[tilesKey, tiles] : m_tiles) {
        if (tilesKey == key)
            return tiles.get();
    }
    // Created on first request. The unique_ptr keeps the model's address stable when the container
    // grows, so pointers handed to views stay valid until setEntries() drops the key.
    auto tiles = std::make_unique<MediaItemModel>();
    tiles->setFlagSource([this, key](const MediaItem &item, MediaItemModel::Role role) {
        // Without a function, all flags read as false.
        return m_flagSource && m_flagSource(key, item, role);
    });
    m_tiles.emplace_back(key, std::move(tiles));
    return m_tiles.back().second.get();
}

int AlbumListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant AlbumListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AlbumEntry &entry = m_entries[index.row()];
    switch (role) {
    case KeyRole:
        return entry.key;
    case NameRole:
        return entry.name;
    case TitleRole:
        return entry.title.value_or(entry.name);
    case QuotedTitleRole:
        return u'"' + escapeMarkdown(entry.title.value_or(entry.name)) + u'"';
    case OwnerRole:
        return entry.owner.value_or(QString());
    case OwnRole:
        return !entry.owner.has_value();
    case SharedRole:
        return entry.shared;
    case SubtitleRole:
        return subtitleOf(entry);
    case ItemsRole:
        // The cast is needed because tilesOf() creates a missing model; setEntries() has already
        // made one for each row.
        return QVariant::fromValue<QObject *>(const_cast<AlbumListModel *>(this)->tilesOf(entry.key));
    case ExpandedRole:
        return !m_collapsed.contains(entry.key);
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumListModel::roleNames() const
{
    // QML delegates reach the roles by these names, so a new role needs an entry here as well as a
    // case in data().
    return {
        {KeyRole, "key"},
        {NameRole, "name"},
        {TitleRole, "title"},
        {QuotedTitleRole, "quotedTitle"},
        {OwnerRole, "owner"},
        {OwnRole, "own"},
        {SharedRole, "shared"},
        {SubtitleRole, "subtitle"},
        {ItemsRole, "items"},
        {ExpandedRole, "expanded"},
    };
}

/*
 * Serves a list of items to QML views, one row per item and one role per text or flag. setItems()
 * swaps the list, and data() builds each answer from it on demand, using the free functions at the
 * end for labels, details and tooltips. The selected, favourite and shared-out flags are not kept
 * here but asked from the flag source at each read, so whoever changes them has to call
 * refreshFlags() before the views ask again.
 */
#include "library/MediaItemModel.h"

#include "library/Formatting.h"

void MediaItemModel::setItems(QList<MediaItem> items)
{
    // Compares record identity, not contents: copies of the same records in the same order change
    // nothing, while equal items built anew still reset the model.
    const bool sameRecords = std::equal(items.cbegin(), items.cend(), m_items.cbegin(), m_items.cend(),
                                        [](const MediaItem &a, const MediaItem &b) { return a.isSameRecord(b); });
    if (sameRecords)
        return;
    // Worked out before the move below, after which the old size is gone.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void MediaItemModel::refreshFlags()
{
    // An empty list has no first or last row to name in the signal.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {SelectedRole, FavouriteRole, SharedOutRole});
}

int MediaItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant MediaItemModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const MediaItem &item = m_items[index.row()];
    switch (role) {
    case NameRole:
        return item.name();
    case PathRole:
        return item.path();
    case UrlRole:
        return item.url();
    case IsFolderRole:
        return item.isFolder();
    case KindRole:
        return item.kind() ? MediaKinds::label(*item.kind()) : QString();
    case SharedByRole:
        return item.sharedBy().value_or(QString());
    case KindLabelRole:
        return kindLabelOf(item);
    case SizeTextRole:
        return item.isFolder() ? QString() : formatBytes(item.size());
    case ModifiedTextRole:
        return formatDateTime(item.modified());
    case DetailsRole:
        return detailsOf(item);
    case TooltipRole:
        return mediaTooltipMarkdown(item);
    case SelectedRole:
    case FavouriteRole:
    case SharedOutRole:
        // Without a flag source these roles read false.
        return m_flagSource ? m_flagSource(item, Role(role)) : false;
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaItemModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {PathRole, "path"},
        {UrlRole, "url"},
        {IsFolderRole, "isFolder"},
        {KindRole, "kind"},
        {SharedByRole, "sharedBy"},
        {KindLabelRole, "kindLabel"},
        {SizeTextRole, "sizeText"},
        {ModifiedTextRole, "modifiedText"},
        {DetailsRole, "details"},
        {TooltipRole, "tooltip"},
        {SelectedRole, "selected"},
        {FavouriteRole, "favourite"},
        {SharedOutRole, "sharedOut"},
    };
}

QString kindLabelOf(const MediaItem &item)
{
    if (item.isFolder())
        return QStringLiteral("Folder");
    const QString extension = MediaKinds::extensionOf(item.name());
    return extension.isEmpty() ? QStringLiteral("File") : extension.toUpper() + QStringLiteral(" file");
}

QString detailsOf(const MediaItem &item)
{
    QStringList parts{kindLabelOf(item)};
    // A file of unknown size leaves this part out, so no empty gap appears between the separators.
    if (!item.isFolder() && item.size())
        parts.append(formatBytes(item.size()));
    parts.append(formatDateTime(item.modified()));
    return parts.join(QStringLiteral("  ·  "));
}

QString escapeMarkdown(const QString &text)
{
    // The backslash belongs to the set, so one in a name is escaped as well and cannot cancel the
    // escape that follows it.
    static const QString special = QStringLiteral("\\`*_{}[]()#+-.!|<>~");
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c))
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

QString mediaTooltipMarkdown(const MediaItem &item)
{
    return QStringLiteral("**") + escapeMarkdown(item.name()) + QStringLiteral("**");
}

/*
 * Builds the shared record behind an item once, sort keys included, and works out its kind, parent
 * path and changed copies from that record.
 */
#include "library/MediaItem.h"

#include <QtCore/QUrl>

// The initialiser reads this->fields because the parameter has been moved from by then; it relies
// on fields being declared before sortName.
MediaItem::Record::Record(Fields fields) : fields(std::move(fields)), sortName(this->fields.name.toLower())
{
    const std::optional<QDateTime> &when = this->fields.taken ? this->fields.taken : this->fields.modified;
    if (when)
        dateMsecs = when->toMSecsSinceEpoch();
}

MediaItem::MediaItem() : d(std::make_shared<const Record>(Fields{})) {}

MediaItem::MediaItem(Fields fields) : d(std::make_shared<const Record>(std::move(fields))) {}

std::optional<MediaKind> MediaItem::kind() const
{
    if (d->fields.isFolder)
        return std::nullopt;
    return MediaKinds::kindOf(d->fields.name);
}

QString MediaItem::parentPath() const
{
    // "a/b/c.jpg" gives "a/b"; a path without a slash has no parent and gives an empty string.
    const qsizetype slash = d->fields.path.lastIndexOf(u'/');
    return slash < 0 ? QString() : d->fields.path.left(slash);
}

MediaItem MediaItem::withTaken(const std::optional<QDateTime> &taken) const
{
    if (!taken || taken == d->fields.taken)
        return *this;
    Fields fields = d->fields;
    fields.taken = taken;
    return MediaItem(std::move(fields));
}

bool MediaItem::isEncryptedStoredName(const QString &storedName)
{
    return QUrl::fromPercentEncoding(storedName.toUtf8()).endsWith(QStringLiteral(".enc.ttl"));
}

#include "library/MediaItem.h"

#include <QtCore/QUrl>

MediaItem::MediaItem() : d(std::make_shared<const Fields>()) {}

MediaItem::MediaItem(Fields fields) : d(std::make_shared<const Fields>(std::move(fields)))
{
    if (const std::optional<QDateTime> when = date())
        m_dateMsecs = when->toMSecsSinceEpoch();
}

std::optional<MediaKind> MediaItem::kind() const
{
    if (d->isFolder)
        return std::nullopt;
    return MediaKinds::kindOf(d->name);
}

QString MediaItem::parentPath() const
{
    const qsizetype slash = d->path.lastIndexOf(u'/');
    return slash < 0 ? QString() : d->path.left(slash);
}

MediaItem MediaItem::withTaken(const std::optional<QDateTime> &taken) const
{
    if (!taken || taken == d->taken)
        return *this;
    Fields fields = *d;
    fields.taken = taken;
    return MediaItem(std::move(fields));
}

bool MediaItem::isEncryptedStoredName(const QString &storedName)
{
    return QUrl::fromPercentEncoding(storedName.toUtf8()).endsWith(QStringLiteral(".enc.ttl"));
}

/*
 * Builds the labelled rows that describe one item and keeps them for QML. show fills the storage
 * rows at once from the item and, for a photo, starts an asynchronous read whose result adds the
 * photo rows. A generation number, raised by each show, ties a read to the item it was started
 * for. All properties share the one changed signal, so state is set completely before it is
 * emitted.
 */
#include "media/preview/MediaInfo.h"

#include "core/Detach.h"
#include "library/DemoLibrary.h"
#include "library/Formatting.h"
#include "library/MediaKind.h"
#include "media/ThumbnailCache.h"
#include "media/preview/MediaPreview.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <cmath>

MediaInfo::MediaInfo(QObject *parent) : QObject(parent) {}

void MediaInfo::show(const MediaItem &item, const QString &rootPath)
{
    // Raised first, so that a read still running for the former item finds its number outdated and
    // delivers nothing.
    ++m_generation;
    m_item = item;
    m_rows = storageRowsOf(item, rootPath);
    m_metadata.reset();
    m_unreadable.clear();
    m_reading = item.isPhoto() && !item.isFolder();
    // Emitted before the read starts, so the storage rows are visible while the metadata is still
    // on its way.
    emit changed();
    if (m_reading)
        detach(readMetadata(item, m_generation), "reading a photo's details");
}

void MediaInfo::showCurrent(MediaPreview *preview, const QString &rootPath)
{
    // Without a current item the former one stays shown.
    if (preview && preview->current())
        show(*preview->current(), rootPath);
}

// The item is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> MediaInfo::readMetadata(MediaItem item, quint64 generation)
{
    QPointer<MediaInfo> self(this);
    QCoro::Task<std::optional<PhotoMetadata>> reading = ThumbnailCache::instance().metadata(item);
    std::optional<PhotoMetadata> metadata = co_await reading;
    // This object may be gone after the wait. The pointer is tested first, since m_generation is a
    // member and can't be read from a destroyed object.
    if (!self || generation != m_generation)
        co_return;
    // Set before setMetadata, which emits changed for both values.
    m_unreadable = ThumbnailCache::instance().unreadable(item.url()).value_or(QString());
    setMetadata(std::move(metadata));
}

// Ends the reading state even when there is no metadata; the photo rows are then simply empty. It
// leaves the generation alone, so a read in flight can still replace the value given here.
void MediaInfo::setMetadata(std::optional<PhotoMetadata> metadata)
{
    m_metadata = std::move(metadata);
    m_reading = false;
    emit changed();
}

QString MediaInfo::kindWord() const
{
    if (!m_item)
        return {};
    if (m_item->isPhoto())
        return QStringLiteral("photo");
    if (m_item->isVideo())
        return QStringLiteral("video");
    return QStringLiteral("file");
}

QString MediaInfo::sectionTitle() const
{
    return m_item && m_item->sharedBy() ? QStringLiteral("Shared with you") : QStringLiteral("On your Pod");
}

// Unlike kindWord, calls a folder a file whatever its name suggests. A photo with the extension
// jpg gives "JPG photo"; without an extension the word stands alone.
QString MediaInfo::kindText(const MediaItem &item)
{
    QString word = QStringLiteral("file");
    if (!item.isFolder() && item.isPhoto())
        word = QStringLiteral("photo");
    else if (!item.isFolder() && item.isVideo())
        word = QStringLiteral("video");
    const QString extension = MediaKinds::extensionOf(item.name());
    if (extension.isEmpty())
        return word;
    return extension.toUpper() + u' ' + word;
}

QString MediaInfo::dimensionsText(int width, int height)
{
    QString text = QStringLiteral("%1 × %2").arg(width).arg(height);
    // In 64 bits: two sides that each fit an int need not have a product that does.
    const qint64 pixels = qint64(width) * qint64(height);
    // Small pictures get no megapixel figure: 300 × 200 is 60,000 pixels and stays bare, while
    // 4000 × 3000 adds "(12.0 MP)".
    if (pixels >= 100'000)
        text += QStringLiteral("  (%1 MP)").arg(QString::number(double(pixels) / 1e6, 'f', 1));
    return text;
}

QString MediaInfo::webIdLabel(const QString &webId)
{
    const QUrl url(webId);
    if (!url.isValid() || url.scheme().isEmpty())
        return webId;
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    // A path of /ann/profile/card gives "ann". When the path starts with profile, the name is
    // taken from the first part of the host instead. Text without a scheme, or with neither a
    // usable segment nor a host, comes back unchanged.
    if (!segments.isEmpty() && segments.first() != u"profile")
        return segments.first();
    const QString host = url.host();
    if (!host.isEmpty())
        return host.section(u'.', 0, 0);
    return webId;
}

// The order of the rows is also their order in the copied text. Samples and shared items return
// early, so they have no folder, size or date rows.
QList<MediaInfo::Row> MediaInfo::storageRowsOf(const MediaItem &item, const QString &rootPath)
{
    QList<Row> rows;
    rows.append({QStringLiteral("Kind"), kindText(item)});
    if (DemoLibrary::isDemoItem(item)) {
        rows.append({QStringLiteral("Storage"), QStringLiteral("A sample included with Quelvio, not stored in a Pod")});
        return rows;
    }
    if (item.sharedBy()) {
        const QString &owner = *item.sharedBy();
        rows.append({QStringLiteral("Shared by"), webIdLabel(owner) + QStringLiteral(" (") + owner + u')'});
        rows.append({QStringLiteral("Storage"), item.encrypted() ? QStringLiteral("Encrypted, with the key shared with you")
                                                                 : QStringLiteral("Plain, unencrypted resource")});
        rows.append({QStringLiteral("Address"), item.url()});
        return rows;
    }
    QString folder = item.parentPath();
    if (!rootPath.isEmpty() && folder.startsWith(rootPath)) {
        // With the root /pod/photos, the folder /pod/photos/2024/ becomes "2024/", and the root
        // itself becomes "Album root". A folder outside the root keeps its full path.
        folder = folder.mid(rootPath.size());
        if (folder.startsWith(u'/'))
            folder = folder.mid(1);
        if (folder.isEmpty())
            folder = QStringLiteral("Album root");
    }
    rows.append({QStringLiteral("Folder"), folder});
    if (item.size())
        rows.append({QStringLiteral("Size"), formatBytes(item.size())});
    rows.append({QStringLiteral("Modified"), formatDateTime(item.modified())});
    rows.append({QStringLiteral("Storage"), item.encrypted() ? QStringLiteral("Encrypted with your security key")
                                                             : QStringLiteral("Plain, unencrypted resource")});
    rows.append({QStringLiteral("Address"), item.url()});
    return rows;
}

// Computed afresh on each call from m_metadata. A value the photo lacks gets no row, and the
// dimensions need both sides.
QList<MediaInfo::Row> MediaInfo::photoSection() const
{
    QList<Row> rows;
    if (!m_metadata || m_metadata->isEmpty())
        return rows;
    const PhotoMetadata &data = *m_metadata;
    if (data.width && data.height)
        rows.append({QStringLiteral("Dimensions"), dimensionsText(*data.width, *data.height)});
    if (data.taken)
        rows.append({QStringLiteral("Taken"), formatDateTime(data.taken)});
    if (const std::optional<QString> camera = data.camera())
        rows.append({QStringLiteral("Camera"), *camera});
    if (data.lens)
        rows.append({QStringLiteral("Lens"), *data.lens});
    if (const std::optional<QString> exposure = data.exposure())
        rows.append({QStringLiteral("Exposure"), *exposure});
    if (const std::optional<QString> coordinates = data.coordinates())
        rows.append({QStringLiteral("Location"), *coordinates});
    // llround has no meaningful result for infinity or NaN, so such an altitude is left out.
    if (data.altitude && std::isfinite(*data.altitude))
        rows.append({QStringLiteral("Altitude"), QStringLiteral("%1 m").arg(qint64(std::llround(*data.altitude)))});
    return rows;
}

QString MediaInfo::details() const
{
    if (!m_item)
        return {};
    QStringList lines{m_item->name()};
    for (const Row &row : m_rows)
        lines << row.label + QStringLiteral(": ") + row.value;
    for (const Row &row : photoSection()) {
        // The copied text has no altitude line.
        if (row.label != u"Altitude")
            lines << row.label + QStringLiteral(": ") + row.value;
    }
    return lines.join(u'\n');
}

void MediaInfo::copyDetails() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(details());
}

QVariantList MediaInfo::toVariant(const QList<Row> &rows)
{
    // Each row becomes a map, since Row is a plain struct that QML can't read by field name.
    QVariantList list;
    for (const Row &row : rows)
        list.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    return list;
}

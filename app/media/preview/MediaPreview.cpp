/*
 * Steps through a list of photos and videos and loads the picture of the current one. open and go
 * set the position, then call reset, which clears the old state and shows what the cache knows,
 * and startLoad, which runs at most one load at a time. Reading and decoding happen in coroutines
 * with the decoding on worker threads; each checks on return that this object still exists and,
 * except for prefetches, that its generation is still the newest. After a load the neighbours are
 * decoded ahead.
 */
#include "media/preview/MediaPreview.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "core/QuelvioError.h"
#include "library/Formatting.h"
#include "library/MediaKind.h"
#include "media/PictureDecoder.h"
#include "media/ThumbnailCache.h"
#include "media/preview/PreviewPictures.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <qcoro/qcorofuture.h>

namespace {

QString failureText(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const QuelvioError *>(&failure))
        return error->text();
    return QString::fromUtf8(failure.what());
}

QString kindWord(const MediaItem &item)
{
    if (item.isPhoto())
        return QStringLiteral("photo");
    if (item.isVideo())
        return QStringLiteral("video");
    return QStringLiteral("file");
}

// The picture decoded upright within the decoder's caps, shrunk to what a texture can hold.
std::optional<QImage> decodeShown(const QByteArray &bytes)
{
    // Runs on a worker thread, so it touches no member of the preview.
    std::optional<PictureDecoder::Decoded> decoded = PictureDecoder::decode(bytes, MediaPreview::maxShownSide);
    if (!decoded || decoded->upright.isNull())
        return std::nullopt;
    return std::move(decoded->upright);
}

} // namespace

MediaPreview::MediaPreview(QObject *parent) : QObject(parent) {}

MediaPreview::~MediaPreview()
{
    releasePictures();
}

void MediaPreview::open(const QList<MediaItem> &items, const MediaItem &item)
{
    m_items.clear();
    for (const MediaItem &entry : items) {
        if (entry.isPhoto() || entry.isVideo())
            m_items.append(entry);
    }
    m_index = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].url() == item.url()) {
            m_index = i;
            break;
        }
    }
    // An item that is not in the filtered list, such as a plain file, is shown alone, with nothing
    // to step to.
    if (m_index < 0) {
        m_items = {item};
        m_index = 0;
    }
    reset();
    startLoad();
}

// Returns a copy, or nothing before the first open, when the index lies outside the list.
std::optional<MediaItem> MediaPreview::current() const
{
    if (m_index < 0 || m_index >= m_items.size())
        return std::nullopt;
    return m_items[m_index];
}

QString MediaPreview::name() const { return current() ? current()->name() : QString(); }
QString MediaPreview::url() const { return current() ? current()->url() : QString(); }
QString MediaPreview::path() const { return current() ? current()->path() : QString(); }
QString MediaPreview::kind() const { return current() ? kindWord(*current()) : QString(); }
bool MediaPreview::isGif() const { return current() && MediaKinds::isGif(current()->name()); }
bool MediaPreview::shared() const { return current() && current()->sharedBy().has_value(); }

QString MediaPreview::headerLine() const
{
    const std::optional<MediaItem> item = current();
    if (!item)
        return {};
    QStringList parts;
    // The position appears only when there is something to step through; the index counts from 0,
    // so index 1 of five items reads "2 of 5".
    if (m_items.size() > 1)
        parts << QStringLiteral("%1 of %2").arg(m_index + 1).arg(m_items.size());
    if (item->size())
        parts << formatBytes(item->size());
    if (item->modified())
        parts << formatDateTime(item->modified());
    return parts.join(QStringLiteral("  ·  "));
}

QString MediaPreview::errorBody() const
{
    if (m_status != u"error")
        return {};
    return QStringLiteral("This %1 could not be opened.\n\n%2").arg(kind(), m_error);
}

void MediaPreview::go(int delta)
{
    const int next = m_index + delta;
    // Steps stop at both ends instead of wrapping round.
    if (delta == 0 || next < 0 || next >= m_items.size())
        return;
    m_index = next;
    reset();
    startLoad();
}

void MediaPreview::zoomChanged(qreal scale)
{
    const std::optional<MediaItem> item = current();
    // The original is fetched once per showing, at the first real zoom into a decoded photo. The
    // margin of 0.01 ignores tiny deviations from the fitted scale. The flag is cleared only in
    // reset, so a failed fetch isn't repeated on further zooming.
    if (m_fullRequested || !item || m_status != u"picture" || !item->isPhoto() || MediaKinds::isGif(item->name()) || scale <= 1.01)
        return;
    m_fullRequested = true;
    ++m_fullLoads;
    emit changed();
    emit loadsChanged();
    loadFull(*item, m_generation);
}

void MediaPreview::close()
{
    // Loads under way can't be cancelled; the new number makes them drop their result when they
    // end. The items and the position are kept.
    ++m_generation;
    m_loadWaiting = false;
    m_decoded.clear();
    releasePictures();
    m_status.clear();
    emit changed();
}

void MediaPreview::reset()
{
    // Must come before startLoad, which hands the new number to the load.
    ++m_generation;
    releasePictures();
    m_error.clear();
    m_animation.clear();
    m_fullRequested = false;
    m_originalSize = {};
    m_smallSource.clear();
    if (const std::optional<MediaItem> item = current()) {
        const std::optional<PhotoAnalysis> cached = ThumbnailCache::instance().cached(*item);
        // The item's URL is percent-encoded because it becomes part of another URL, where its own
        // slashes, "?" or "#" would be taken as structure.
        if (cached && cached->picture && !cached->picture->isEmpty())
            m_smallSource = QStringLiteral("image://thumbnails/") + QString::fromUtf8(QUrl::toPercentEncoding(item->url()));
        if (cached && cached->metadata && cached->metadata->width && cached->metadata->height)
            m_originalSize = QSize(*cached->metadata->width, *cached->metadata->height);
        // A video is ready at once here, as startLoad skips it; other items wait for their load.
        m_status = item->isVideo() ? QStringLiteral("video") : QStringLiteral("loading");
    }
    emit changed();
}

void MediaPreview::releasePictures()
{
    // The id is emptied as it is handed over, so calling this again, as close followed by the
    // destructor does, removes nothing twice.
    if (!m_pictureId.isEmpty())
        PreviewPictures::instance().remove(std::exchange(m_pictureId, {}));
    if (!m_fullId.isEmpty())
        PreviewPictures::instance().remove(std::exchange(m_fullId, {}));
}

void MediaPreview::setLoads(int delta)
{
    // Shared by load, loadFull and prefetch. Each adds one at its start and takes it off after its
    // last wait, unless the preview is gone by then.
    m_loadsInFlight += delta;
    emit loadsChanged();
}

void MediaPreview::startLoad()
{
    const std::optional<MediaItem> item = current();
    if (!item || item->isVideo())
        return;
    if (m_loading) {
        // The load under way ends first; then the newest position loads.
        m_loadWaiting = true;
        return;
    }
    // Set before the call: a coroutine of this library runs at once up to its first wait, and with
    // a picture already decoded load finishes inside the call and clears the flag itself.
    m_loading = true;
    detach(load(*item, m_generation), "loading a preview");
}

QCoro::Task<> MediaPreview::load(MediaItem item, quint64 generation)
{
    QPointer<MediaPreview> self(this);
    setLoads(+1);
    std::optional<QImage> image;
    QByteArray animation;
    QString failure;
    // A neighbour decoded ahead of time shows at once.
    if (QImage ready = m_decoded.take(item.url()); !ready.isNull())
        image = std::move(ready);
    else try {
        QCoro::Task<std::optional<QByteArray>> reading = ThumbnailCache::instance().preview(item);
        const std::optional<QByteArray> bytes = co_await reading;
        if (!bytes || bytes->isEmpty()) {
            failure = QStringLiteral("This photo could not be decoded.");
        } else if (MediaKinds::isGif(item.name())) {
            animation = *bytes;
        } else if (self && generation == m_generation) {
            // Decoding is skipped if the user moved on during the read. The lambda holds its own
            // handle on the bytes and doesn't rely on this object.
            QFuture<std::optional<QImage>> decoding =
                QtConcurrent::run(&ThumbnailCache::instance().workers(), [bytes = *bytes] { return decodeShown(bytes); });
            image = co_await decoding;
        }
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    // Done for outdated loads too; otherwise the count would stay too high and m_loading would
    // block later loads.
    setLoads(-1);
    m_loading = false;
    if (generation == m_generation) {
        m_loadWaiting = false;
        if (!failure.isEmpty()) {
            m_error = failure;
            m_status = QStringLiteral("error");
        } else if (!animation.isEmpty()) {
            m_animation = animation;
            m_status = QStringLiteral("gif");
        } else if (image) {
            m_pictureId = PreviewPictures::instance().add(std::move(*image));
            m_status = QStringLiteral("picture");
        } else {
            // Bytes came but are no picture the screen can show.
            m_status = QStringLiteral("undisplayable");
        }
        emit changed();
        prefetchNeighbours();
    } else if (m_loadWaiting) {
        m_loadWaiting = false;
        startLoad();
    }
}

QCoro::Task<> MediaPreview::loadFull(MediaItem item, quint64 generation)
{
    QPointer<MediaPreview> self(this);
    setLoads(+1);
    std::optional<QImage> image;
    try {
        QCoro::Task<QByteArray> reading = ThumbnailCache::instance().original(item);
        const QByteArray bytes = co_await reading;
        // The user may move on during the read or during the decoding, so the generation is tested
        // before the decoder is started and again before the result is kept.
        if (self && generation == m_generation) {
            QFuture<std::optional<QImage>> decoding =
                QtConcurrent::run(&ThumbnailCache::instance().workers(), [bytes] { return decodeShown(bytes); });
            image = co_await decoding;
        }
    } catch (const std::exception &error) {
        // A failure is only logged: the smaller picture stays on screen and the status does not
        // change.
        QUELVIO_LOG << "could not read the original of " << item.url() << ": " << failureText(error);
    }
    if (!self)
        co_return;
    setLoads(-1);
    if (generation != m_generation || !image)
        co_return;
    // Kept beside m_pictureId, not in its place; releasePictures frees both.
    m_fullId = PreviewPictures::instance().add(std::move(*image));
    emit changed();
}

void MediaPreview::prefetchNeighbours()
{
    // Only the neighbours' pictures are kept.
    for (auto it = m_decoded.begin(); it != m_decoded.end();)
        it = isNeighbour(it.key()) ? std::next(it) : m_decoded.erase(it);
    for (const int at : {m_index + 1, m_index - 1}) {
        // The next item comes before the previous one. At most two prefetches run at once, and a
        // neighbour skipped for that reason isn't queued; it loads when it becomes current.
        if (at < 0 || at >= m_items.size() || !m_items[at].isPhoto() || m_prefetching >= 2 || m_decoded.contains(m_items[at].url()))
            continue;
        detach(prefetch(m_items[at]), "reading a neighbour's preview");
    }
}

QCoro::Task<> MediaPreview::prefetch(MediaItem item)
{
    QPointer<MediaPreview> self(this);
    // Counted before the first wait, so the loop in prefetchNeighbours already sees it when it
    // looks at the second neighbour.
    ++m_prefetching;
    setLoads(+1);
    std::optional<QImage> image;
    try {
        // Kept by the cache, which answers from memory when the user gets there; decoded too, so
        // that moving there shows the picture without waiting for the decoder.
        QCoro::Task<std::optional<QByteArray>> reading = ThumbnailCache::instance().preview(item);
        const std::optional<QByteArray> bytes = co_await reading;
        if (self && bytes && !bytes->isEmpty() && !MediaKinds::isGif(item.name())) {
            QFuture<std::optional<QImage>> decoding =
                QtConcurrent::run(&ThumbnailCache::instance().workers(), [bytes = *bytes] { return decodeShown(bytes); });
            image = co_await decoding;
        }
    } catch (const std::exception &) {
        // The item shows its failure when it becomes current.
    }
    if (!self)
        co_return;
    --m_prefetching;
    setLoads(-1);
    // Tested against the position of this moment, not by generation: after a step the picture may
    // still be next to the current item and worth keeping, and otherwise it is dropped.
    if (image && isNeighbour(item.url()))
        m_decoded.insert(item.url(), std::move(*image));
}

bool MediaPreview::isNeighbour(const QString &url) const
{
    // Either position may lie outside the list, at its ends or when it holds a single item.
    for (const int at : {m_index - 1, m_index + 1}) {
        if (at >= 0 && at < m_items.size() && m_items[at].url() == url)
            return true;
    }
    return false;
}

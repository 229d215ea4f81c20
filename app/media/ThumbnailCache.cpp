/*
 * Answers picture requests from memory where it can and otherwise runs one coroutine per URL,
 * whose future concurrent callers share. An analysis waits for a slot, then tries the stored small
 * rendition before the full file; a preview prefers the large rendition and takes no slot.
 * Rendering for an analysis also fills the preview cache, which computePreview relies on. The maps
 * and counters have no lock, so workers get copies and leave them alone. Work carries the
 * generation it began with, so that nothing lands in a cache cleared meanwhile.
 */
#include "media/ThumbnailCache.h"

#include "core/Log.h"
#include "library/DemoLibrary.h"
#include "library/MediaKind.h"
#include "media/MediaRenditions.h"
#include "media/PhotoRendering.h"
#include "pod/resources/PodPaths.h"
#include "storage/PodMediaService.h"
#include "storage/StorageErrors.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QUrl>
#include <qcoro/qcorofuture.h>

namespace {

QString errorText(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const QuelvioError *>(&failure))
        return error->text();
    return QString::fromUtf8(failure.what());
}

// The request under way for the URL, or a new one that `start` runs to fulfil the promise.
template <typename T, typename Start> QFuture<T> joinOrStart(QHash<QString, QFuture<T>> &pending, const QString &url, Start start)
{
    QFuture<T> future = pending.value(url);
    if (future.isValid())
        return future;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    future = promise->future();
    // Registered before the work starts: the coroutine runs at once up to its first wait, may even
    // finish, and takes its entry out itself. Inserted afterwards, a finished future would stay
    // and be joined again and again.
    pending.insert(url, future);
    start(std::move(promise));
    return future;
}

} // namespace

template <typename T> std::optional<T> ThumbnailCache::LruMap<T>::touch(const QString &key)
{
    auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    found->second = ++clock;
    return found->first;
}

template <typename T> void ThumbnailCache::LruMap<T>::store(const QString &key, T value)
{
    entries.insert(key, {std::move(value), ++clock});
    // The entry just stored has the highest stamp, so it is not the one to go while the capacity
    // is above zero. With six previews held, a seventh sends out the one untouched longest, found
    // by a scan of the whole map.
    while (entries.size() > capacity) {
        auto oldest = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->second < oldest->second)
                oldest = it;
        }
        entries.erase(oldest);
    }
}

ThumbnailCache::ThumbnailCache()
{
    // LruMap starts with capacity 0, under which store would drop each entry at once, so both are
    // set before first use.
    m_analyses.capacity = analysisCapacity;
    m_previews.capacity = previewCapacity;
    m_workers.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

ThumbnailCache &ThumbnailCache::instance()
{
    static ThumbnailCache cache;
    return cache;
}

void ThumbnailCache::setStorage(std::shared_ptr<PodMediaService> storage)
{
    if (storage == m_storage)
        return;
    m_storage = std::move(storage);
    clear();
}

QCoro::Task<std::optional<PhotoAnalysis>> ThumbnailCache::analyse(MediaItem item)
{
    const QString url = item.url();
    if (std::optional<PhotoAnalysis> done = m_analyses.touch(url))
        co_return done;
    QFuture<std::optional<PhotoAnalysis>> pending = joinOrStart(m_analysing, url, [&](auto promise) {
        runAnalysis(item, std::move(promise), m_generation);
    });
    co_return co_await pending;
}

QCoro::Task<std::optional<QByteArray>> ThumbnailCache::thumbnail(MediaItem item)
{
    QCoro::Task<std::optional<PhotoAnalysis>> analysing = analyse(std::move(item));
    const std::optional<PhotoAnalysis> analysis = co_await analysing;
    co_return analysis ? analysis->picture : std::nullopt;
}

QCoro::Task<std::optional<PhotoMetadata>> ThumbnailCache::metadata(MediaItem item)
{
    QCoro::Task<std::optional<PhotoAnalysis>> analysing = analyse(std::move(item));
    const std::optional<PhotoAnalysis> analysis = co_await analysing;
    co_return analysis ? analysis->metadata : std::nullopt;
}

std::optional<PhotoAnalysis> ThumbnailCache::cached(const MediaItem &item) const
{
    const auto found = m_analyses.entries.constFind(item.url());
    if (found == m_analyses.entries.cend())
        return std::nullopt;
    return found->first;
}

// Fulfils the promise even after a logged failure or a clear, since callers sharing the future
// would otherwise wait for good. A failure becomes none, which is not stored, so the next request
// tries again.
QCoro::Task<> ThumbnailCache::runAnalysis(MediaItem item, std::shared_ptr<QPromise<std::optional<PhotoAnalysis>>> promise, quint64 generation)
{
    const QString url = item.url();
    QCoro::Task<> waiting = takeSlot();
    co_await waiting;
    std::optional<PhotoAnalysis> analysis;
    try {
        if (generation == m_generation) {
            QCoro::Task<std::optional<PhotoAnalysis>> computing = computeAnalysis(item, generation);
            analysis = co_await computing;
        }
    } catch (const std::exception &failure) {
        QUELVIO_WARN << "could not read " << url << ": " << errorText(failure);
    }
    // Given back before the generation is looked at, because clear leaves the slot count alone and
    // abandoned work still holds its slot.
    releaseSlot();
    // After a clear, the m_analysing entry under this URL may belong to a newer request, so only
    // work of the current generation may remove it.
    if (generation != m_generation) {
        // Signed out meanwhile: what was read for that user goes nowhere.
        analysis.reset();
    } else {
        if (analysis)
            m_analyses.store(url, *analysis);
        m_analysing.remove(url);
    }
    promise->addResult(analysis);
    promise->finish();
}

QCoro::Task<std::optional<PhotoAnalysis>> ThumbnailCache::computeAnalysis(MediaItem item, quint64 generation)
{
    std::shared_ptr<PodMediaService> storage = m_storage;
    if (storage) {
        QCoro::Task<std::optional<SmallRendition>> reading = MediaRenditions::readSmall(storage, item);
        const std::optional<SmallRendition> small = co_await reading;
        if (small)
            co_return PhotoAnalysis{small->picture, small->metadata};
    }
    if (item.isVideo()) {
        if (DemoLibrary::isDemoItem(item))
            co_return PhotoAnalysis{DemoLibrary::poster(item), std::nullopt};
        // An empty analysis, unlike none, is a result that runAnalysis stores, so storage is not
        // asked again while it stays in memory.
        co_return PhotoAnalysis{};
    }
    // A file known to give no picture is not fetched again for every tile that shows it.
    if (m_unreadable.contains(item.url()))
        co_return std::nullopt;
    QCoro::Task<std::optional<PhotoRenditions>> rendering = renderFromFullFile(item, generation);
    const std::optional<PhotoRenditions> renditions = co_await rendering;
    if (!renditions)
        co_return std::nullopt;
    co_return PhotoAnalysis{renditions->small, renditions->metadata};
}

// Serves analyses and previews. Both waits are followed by a generation check before a member is
// written or storage used, so a picture read for the former user reaches neither the caches nor
// the next user's storage.
QCoro::Task<std::optional<PhotoRenditions>> ThumbnailCache::renderFromFullFile(MediaItem item, quint64 generation)
{
    QCoro::Task<QByteArray> reading = readFullFile(item);
    const QByteArray bytes = co_await reading;
    if (generation != m_generation)
        co_return std::nullopt;
    const bool keepOriginal = MediaKinds::isGif(item.name());
    struct Rendered {
        std::optional<PhotoRenditions> renditions;
        QString failure;
    };
    // The worker sees only its copies and hands the failure back in Rendered; m_unreadable is
    // written after the await, on the UI thread.
    QFuture<Rendered> rendering = QtConcurrent::run(&m_workers, [bytes, keepOriginal] {
        Rendered rendered;
        rendered.renditions = PhotoRendering::renderPhoto(bytes, keepOriginal, &rendered.failure);
        return rendered;
    });
    Rendered rendered = co_await rendering;
    if (generation != m_generation)
        co_return std::nullopt;
    if (!rendered.renditions) {
        m_unreadable.insert(item.url(), rendered.failure);
        co_return std::nullopt;
    }
    std::optional<PhotoRenditions> renditions = std::move(rendered.renditions);
    if (renditions->large)
        m_previews.store(item.url(), *renditions->large);
    // Nothing has waited since the last check, so m_storage is still the one this work began with.
    if (m_storage)
        MediaRenditions::backfill(m_storage, item, *renditions);
    co_return renditions;
}

// Demonstration items come first, so they open with nobody signed in. The exception for other
// items ends as a log line in runAnalysis but reaches the caller of preview or original.
QCoro::Task<QByteArray> ThumbnailCache::readFullFile(MediaItem item)
{
    if (DemoLibrary::isDemoItem(item)) {
        QFuture<QByteArray> reading = QtConcurrent::run(&m_workers, [item] { return DemoLibrary::read(item); });
        co_return co_await reading;
    }
    std::shared_ptr<PodMediaService> storage = m_storage;
    if (!storage)
        throw PodMediaException(QStringLiteral("Sign in to open \"%1\".").arg(item.name()));
    QCoro::Task<QByteArray> reading = storage->readBytes(item);
    co_return co_await reading;
}

// Waiters exist only while all four slots are taken. A fifth analysis parks on a promise and does
// not raise m_running when woken, because releaseSlot hands it a slot that is already counted.
QCoro::Task<> ThumbnailCache::takeSlot()
{
    if (m_running < maxRunningAnalyses) {
        ++m_running;
        co_return;
    }
    auto signal = std::make_shared<QPromise<void>>();
    signal->start();
    m_waiters.push_back(signal);
    QFuture<void> turn = signal->future();
    co_await turn;
}

void ThumbnailCache::releaseSlot()
{
    // With four running and one waiting, the count stays at 4; it falls only when nobody waits, so
    // a newcomer cannot slip ahead of the queue.
    if (m_waiters.empty()) {
        --m_running;
        return;
    }
    // The slot passes straight to the longest waiter.
    std::shared_ptr<QPromise<void>> next = std::move(m_waiters.front());
    m_waiters.pop_front();
    next->finish();
}

QCoro::Task<std::optional<QByteArray>> ThumbnailCache::preview(MediaItem item)
{
    const QString url = item.url();
    if (std::optional<QByteArray> done = m_previews.touch(url))
        co_return done;
    QFuture<std::optional<QByteArray>> pending = joinOrStart(m_previewing, url, [&](auto promise) {
        runPreview(item, std::move(promise), m_generation);
    });
    co_return co_await pending;
}

// Unlike runAnalysis, passes a failure on: the exception goes into the promise and reaches the
// callers that joined. The m_previewing entry is gone before that, so asking again makes a new
// attempt.
QCoro::Task<> ThumbnailCache::runPreview(MediaItem item, std::shared_ptr<QPromise<std::optional<QByteArray>>> promise, quint64 generation)
{
    const QString url = item.url();
    try {
        QCoro::Task<std::optional<QByteArray>> computing = computePreview(item, generation);
        std::optional<QByteArray> picture = co_await computing;
        if (generation != m_generation) {
            picture.reset();
        } else {
            if (picture)
                m_previews.store(url, *picture);
            m_previewing.remove(url);
        }
        promise->addResult(std::move(picture));
    } catch (...) {
        if (generation == m_generation)
            m_previewing.remove(url);
        promise->setException(std::current_exception());
    }
    promise->finish();
}

QCoro::Task<std::optional<QByteArray>> ThumbnailCache::computePreview(MediaItem item, quint64 generation)
{
    // A GIF skips the renditions and goes out as its full file, which keeps an animation's frames.
    if (!MediaKinds::isGif(item.name())) {
        if (std::shared_ptr<PodMediaService> storage = m_storage) {
            QCoro::Task<std::optional<QByteArray>> reading = MediaRenditions::readLarge(storage, item);
            if (std::optional<QByteArray> large = co_await reading)
                co_return large;
        }
        // An analysis under way may be rendering this very photo and would leave its large picture
        // in m_previews; waiting saves a second read. If it found a stored small picture, nothing
        // was rendered and the search goes on below.
        if (QFuture<std::optional<PhotoAnalysis>> analysing = m_analysing.value(item.url()); analysing.isValid()) {
            co_await analysing;
            if (std::optional<QByteArray> rendered = m_previews.touch(item.url()))
                co_return rendered;
        }
        // A file known to give no picture is not rendered again: it goes to the screen as it is.
        if (item.isPhoto() && !m_unreadable.contains(item.url())) {
            QCoro::Task<std::optional<PhotoRenditions>> rendering = renderFromFullFile(item, generation);
            const std::optional<PhotoRenditions> renditions = co_await rendering;
            if (renditions && renditions->large)
                co_return renditions->large;
        }
    }
    QCoro::Task<QByteArray> reading = original(item);
    co_return co_await reading;
}

// Reads the file anew on each call and keeps nothing itself. Only TIFF and HEIF are converted, on
// a worker; other bytes go out undecoded, so damage in them does not show here.
QCoro::Task<QByteArray> ThumbnailCache::original(MediaItem item)
{
    QCoro::Task<QByteArray> reading = readFullFile(item);
    QByteArray bytes = co_await reading;
    const bool heif = MediaKinds::isHeif(item.name());
    if (!MediaKinds::isTiff(item.name()) && !heif)
        co_return bytes;
    QFuture<std::optional<QByteArray>> converting = QtConcurrent::run(&m_workers, [bytes = std::move(bytes)] {
        return PhotoRendering::convertToPng(bytes);
    });
    const std::optional<QByteArray> png = co_await converting;
    if (!png)
        throw PodMediaException(heif ? QStringLiteral("This HEIF file could not be decoded.") : QStringLiteral("This TIFF file could not be decoded."));
    co_return *png;
}

std::optional<QString> ThumbnailCache::unreadable(const QString &url) const
{
    const auto found = m_unreadable.constFind(url);
    return found == m_unreadable.cend() ? std::nullopt : std::optional(*found);
}

// m_unreadable must go too, or a replaced file would not be rendered again while its URL is
// listed.
void ThumbnailCache::evict(const QString &url)
{
    m_analyses.entries.remove(url);
    m_previews.entries.remove(url);
    m_unreadable.remove(url);
}

void ThumbnailCache::clear()
{
    // m_running and m_waiters are left as they are: abandoned analyses still pass through
    // releaseSlot, and a count reset to 0 would then drop below it.
    ++m_generation;
    m_analyses.entries.clear();
    m_previews.entries.clear();
    m_unreadable.clear();
    // Requests from now on start afresh; those under way end with none.
    m_analysing.clear();
    m_previewing.clear();
}

std::optional<MediaItem> ThumbnailCache::itemForUrl(const QString &url) const
{
    if (url.startsWith(DemoLibrary::urlPrefix)) {
        for (const MediaItem &item : DemoLibrary::items()) {
            if (item.url() == url)
                return item;
        }
        return std::nullopt;
    }
    const QUrl address(url);
    if (!m_storage || !address.isValid() || !(address.scheme() == u"https" || address.scheme() == u"http"))
        return std::nullopt;
    MediaItem::Fields fields;
    fields.url = url;
    // Cut at the last slash before decoding, so that an encoded slash stays part of the name:
    // "a%2Fb.jpg" gives "a/b.jpg", not "b.jpg".
    fields.storedName = QUrl::fromPercentEncoding(url.mid(url.lastIndexOf(u'/') + 1).toUtf8());
    fields.name = MediaKinds::displayNameOf(fields.storedName);
    fields.encrypted = MediaItem::isEncryptedStoredName(fields.storedName);
    const QString podRoot = getPodRoot(m_storage->session()->webId());
    if (url.startsWith(podRoot)) {
        fields.path = QUrl::fromPercentEncoding(url.mid(podRoot.size()).toUtf8());
    } else {
        fields.path = url;
        fields.sharedBy = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    }
    return MediaItem(std::move(fields));
}

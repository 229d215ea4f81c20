#pragma once

#include "library/MediaItem.h"
#include "media/PhotoAnalysis.h"
#include "media/PhotoRenditions.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>
#include <deque>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Where stored media become pictures: the small picture and metadata of an item (its analysis),
// the preview picture and the full file. Recent results stay in memory, least recently used
// going first; at most four analyses run at once and concurrent requests for an item share one.
// A photo without renditions is rendered from its full file on a worker and its renditions are
// written back. Used from the UI thread only.
class ThumbnailCache {
public:
    static constexpr int analysisCapacity = 240;
    static constexpr int previewCapacity = 6;
    static constexpr int maxRunningAnalyses = 4;

    [[nodiscard]] static ThumbnailCache &instance();

    // The signed-in user's storage (null: nobody). A different storage clears the cache.
    void setStorage(std::shared_ptr<PodMediaService> storage);
    [[nodiscard]] const std::shared_ptr<PodMediaService> &storage() const { return m_storage; }

    // Never throws: a failure is logged and gives none, which is not kept.
    QCoro::Task<std::optional<PhotoAnalysis>> analyse(MediaItem item);
    QCoro::Task<std::optional<QByteArray>> thumbnail(MediaItem item);
    QCoro::Task<std::optional<PhotoMetadata>> metadata(MediaItem item);
    // What is in memory now; no waiting, and the entry keeps its place.
    [[nodiscard]] std::optional<PhotoAnalysis> cached(const MediaItem &item) const;
    // Failures propagate.
    QCoro::Task<std::optional<QByteArray>> preview(MediaItem item);
    // The full file as a picture the screen can show (TIFF and HEIF as PNG). Failures propagate.
    QCoro::Task<QByteArray> original(MediaItem item);

    // Why the item's full file gave no picture when it was last rendered (damaged, cut short, too
    // large); none when it did or was not tried. Such a file is not read again until evicted.
    [[nodiscard]] std::optional<QString> unreadable(const QString &url) const;

    void evict(const QString &url);
    // Drops every result and abandons the work under way: nothing decrypted for the user before
    // this call is kept after it.
    void clear();

    // The item a tile shows under `url`, as far as the address tells: the demonstration library's
    // own item, or a file of the signed-in user's pod or of another pod. None when unknown.
    [[nodiscard]] std::optional<MediaItem> itemForUrl(const QString &url) const;

    // Analyses holding one of the slots now.
    [[nodiscard]] int runningAnalyses() const { return m_running; }

    // The pool image work runs on, one job per decode or render.
    [[nodiscard]] QThreadPool &workers() { return m_workers; }

private:
    ThumbnailCache();

    template <typename T> struct LruMap {
        QHash<QString, std::pair<T, quint64>> entries;
        quint64 clock = 0;
        int capacity = 0;
        std::optional<T> touch(const QString &key);
        void store(const QString &key, T value);
    };

    QCoro::Task<> runAnalysis(MediaItem item, std::shared_ptr<QPromise<std::optional<PhotoAnalysis>>> promise, quint64 generation);
    QCoro::Task<std::optional<PhotoAnalysis>> computeAnalysis(MediaItem item, quint64 generation);
    QCoro::Task<std::optional<PhotoRenditions>> renderFromFullFile(MediaItem item, quint64 generation);
    QCoro::Task<> runPreview(MediaItem item, std::shared_ptr<QPromise<std::optional<QByteArray>>> promise, quint64 generation);
    QCoro::Task<std::optional<QByteArray>> computePreview(MediaItem item, quint64 generation);
    QCoro::Task<QByteArray> readFullFile(MediaItem item);
    QCoro::Task<> takeSlot();
    void releaseSlot();

    std::shared_ptr<PodMediaService> m_storage;
    LruMap<PhotoAnalysis> m_analyses;
    LruMap<QByteArray> m_previews;
    QHash<QString, QFuture<std::optional<PhotoAnalysis>>> m_analysing;
    QHash<QString, QFuture<std::optional<QByteArray>>> m_previewing;
    // Item URL → why its full file gives no picture. Only a few files are damaged: no limit.
    QHash<QString, QString> m_unreadable;
    std::deque<std::shared_ptr<QPromise<void>>> m_waiters;
    int m_running = 0;
    // Bumped by clear: work that began before it keeps nothing it finds.
    quint64 m_generation = 0;
    QThreadPool m_workers;
};

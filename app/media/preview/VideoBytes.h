#pragma once

#include "library/MediaItem.h"
#include "media/preview/EnvelopeRanges.h"

#include <QtCore/QByteArray>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodSession;

// The bytes of a stored video, any piece at a time, for a player that reads as it plays: each
// read is one ranged GET of the stored file, decrypted from the block it starts in, so a long video
// starts at once and a seek reads only what it lands on. A file the server will not answer in
// ranges, or in another layout than Quelvio writes, is read whole instead. Used on the thread of
// the pod session only.
class VideoBytes {
public:
    // Throws PodMediaException (or the pod layer's errors) when the video cannot be read.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<VideoBytes>> open(MediaItem item);
    // For tests and demonstration items: the whole content, already in memory.
    [[nodiscard]] static std::shared_ptr<VideoBytes> inMemory(QByteArray content);

    [[nodiscard]] qint64 size() const { return m_whole ? m_whole->size() : m_layout.contentSize; }
    [[nodiscard]] bool isRanged() const { return !m_whole.has_value(); }
    // Up to `count` content bytes from `from`; fewer only at the end. Throws on a failed request
    // or damaged bytes.
    QCoro::Task<QByteArray> read(qint64 from, qint64 count);

private:
    VideoBytes() = default;
    // False when the file is in a layout only the whole-file reader opens.
    QCoro::Task<bool> learnLayout(QByteArray head, QByteArray tail, qint64 tailStart, qint64 total);
    QCoro::Task<QByteArray> fetch(qint64 from, qint64 to);

    std::shared_ptr<PodSession> m_session;
    QString m_url;
    QString m_name;
    std::optional<QByteArray> m_whole;
    bool m_encrypted = true;
    EnvelopeRanges::Layout m_layout;
    QByteArray m_key;
    QByteArray m_iv;
};

#pragma once

#include "library/MediaKind.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <memory>
#include <optional>

// One photo, video or folder, wherever it comes from. Immutable and cheap to copy: copies share
// one record, so sorting large libraries moves pointers only.
class MediaItem {
public:
    struct Fields {
        QString name;
        QString storedName;
        QString path;
        QString url;
        bool isFolder = false;
        bool encrypted = false;
        std::optional<QDateTime> modified;
        std::optional<QDateTime> taken;
        std::optional<qint64> size;
        std::optional<QString> sharedBy;
    };

    MediaItem();
    explicit MediaItem(Fields fields);

    [[nodiscard]] const QString &name() const { return d->name; }
    [[nodiscard]] const QString &storedName() const { return d->storedName; }
    [[nodiscard]] const QString &path() const { return d->path; }
    [[nodiscard]] const QString &url() const { return d->url; }
    [[nodiscard]] bool isFolder() const { return d->isFolder; }
    [[nodiscard]] bool encrypted() const { return d->encrypted; }
    [[nodiscard]] const std::optional<QDateTime> &modified() const { return d->modified; }
    [[nodiscard]] const std::optional<QDateTime> &taken() const { return d->taken; }
    [[nodiscard]] const std::optional<qint64> &size() const { return d->size; }
    [[nodiscard]] const std::optional<QString> &sharedBy() const { return d->sharedBy; }

    [[nodiscard]] std::optional<MediaKind> kind() const;
    [[nodiscard]] bool isPhoto() const { return kind() == MediaKind::photo; }
    [[nodiscard]] bool isVideo() const { return kind() == MediaKind::video; }
    [[nodiscard]] QString parentPath() const;
    // The taken date if known, else the modified date.
    [[nodiscard]] std::optional<QDateTime> date() const { return d->taken ? d->taken : d->modified; }
    // The same instant in milliseconds since the epoch, worked out once: converting local times
    // is too slow to repeat in every sort.
    [[nodiscard]] std::optional<qint64> dateMsecs() const { return m_dateMsecs; }

    // The same record when nothing changes, so callers can tell whether anything did.
    [[nodiscard]] MediaItem withTaken(const std::optional<QDateTime> &taken) const;
    [[nodiscard]] bool isSameRecord(const MediaItem &other) const { return d == other.d; }

    // True when the percent-decoded stored name ends in ".enc.ttl".
    [[nodiscard]] static bool isEncryptedStoredName(const QString &storedName);

private:
    std::shared_ptr<const Fields> d;
    std::optional<qint64> m_dateMsecs;
};

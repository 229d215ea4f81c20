#pragma once

#include "library/MediaKind.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <memory>
#include <optional>

// One photo, video or folder, wherever it comes from. Immutable and cheap to copy: copies share
// one record, so sorting large libraries moves pointers only. The record also keeps the sort keys,
// worked out once: lower-casing names and converting local times are too slow to repeat per sort.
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

    [[nodiscard]] const QString &name() const { return d->fields.name; }
    [[nodiscard]] const QString &storedName() const { return d->fields.storedName; }
    [[nodiscard]] const QString &path() const { return d->fields.path; }
    [[nodiscard]] const QString &url() const { return d->fields.url; }
    [[nodiscard]] bool isFolder() const { return d->fields.isFolder; }
    [[nodiscard]] bool encrypted() const { return d->fields.encrypted; }
    [[nodiscard]] const std::optional<QDateTime> &modified() const { return d->fields.modified; }
    [[nodiscard]] const std::optional<QDateTime> &taken() const { return d->fields.taken; }
    [[nodiscard]] const std::optional<qint64> &size() const { return d->fields.size; }
    [[nodiscard]] const std::optional<QString> &sharedBy() const { return d->fields.sharedBy; }

    [[nodiscard]] std::optional<MediaKind> kind() const;
    [[nodiscard]] bool isPhoto() const { return kind() == MediaKind::photo; }
    [[nodiscard]] bool isVideo() const { return kind() == MediaKind::video; }
    [[nodiscard]] QString parentPath() const;
    // The taken date if known, else the modified date.
    [[nodiscard]] std::optional<QDateTime> date() const { return d->fields.taken ? d->fields.taken : d->fields.modified; }
    // date() in milliseconds since the epoch.
    [[nodiscard]] std::optional<qint64> dateMsecs() const { return d->dateMsecs; }
    // The display name in lower case: names compare by it, code unit by code unit.
    [[nodiscard]] const QString &sortName() const { return d->sortName; }

    // The same record when nothing changes, so callers can tell whether anything did.
    [[nodiscard]] MediaItem withTaken(const std::optional<QDateTime> &taken) const;
    [[nodiscard]] bool isSameRecord(const MediaItem &other) const { return d == other.d; }

    // True when the percent-decoded stored name ends in ".enc.ttl".
    [[nodiscard]] static bool isEncryptedStoredName(const QString &storedName);

private:
    struct Record {
        explicit Record(Fields fields);
        Fields fields;
        QString sortName;
        std::optional<qint64> dateMsecs;
    };

    std::shared_ptr<const Record> d;
};

#pragma once

#include "library/LibrarySource.h"
#include "library/MediaItem.h"
#include "pod/transport/PodSession.h"

#include <QtCore/QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class MediaNames;
class QIODevice;
class PodKeys;
class SharedNames;

// The one place where the library touches media in the signed-in user's pod: listing folders as
// items, reading and writing media envelopes, folders, new stored names. It holds what belongs to
// the session (the keys' state, the names tables) and goes with it at sign-out.
class PodMediaService : public LibrarySource, public std::enable_shared_from_this<PodMediaService> {
public:
    struct Media {
        QByteArray bytes;
        std::optional<QString> name;
    };

    [[nodiscard]] static std::shared_ptr<PodMediaService> create(PodSessionPtr session);
    ~PodMediaService() override;

    [[nodiscard]] const PodSessionPtr &session() const { return m_session; }
    [[nodiscard]] PodKeys &keys() const { return *m_keys; }
    [[nodiscard]] MediaNames &names() const { return *m_names; }
    [[nodiscard]] SharedNames &sharedNames() const { return *m_sharedNames; }

    [[nodiscard]] QString rootPath() const override;
    [[nodiscard]] QString owner() const override;
    // The folder's address, ending with "/".
    [[nodiscard]] QString folderUrl(const QString &path) const;
    QCoro::Task<QList<MediaItem>> listFolder(QString path, QList<MediaKind> kinds = {}) override;
    QCoro::Task<Media> readMedia(MediaItem item);
    QCoro::Task<QByteArray> readBytes(MediaItem item);
    QCoro::Task<> writeMedia(QString path, QByteArray bytes, QString name, bool overwrite = false);
    // Stores a local file as writeMedia stores bytes; a large one is read as the upload goes.
    QCoro::Task<> writeMediaFile(QString path, QString localPath, QString name);
    // Creates the folder only when the server says it does not exist.
    QCoro::Task<> ensureFolder(QString url);
    QCoro::Task<bool> folderExists(QString url);
    QCoro::Task<bool> fileExists(QString url);
    // A free path for a new media file shown as `name` in the folder.
    QCoro::Task<QString> newStoredPath(QString folder, QString name);

    // The message shown when the server answers `status` to the action ("listing the folder").
    [[nodiscard]] static QString statusMessage(int status, const QString &action);

private:
    explicit PodMediaService(PodSessionPtr session);
    QCoro::Task<QByteArray> authenticatedGet(QString url, QByteArray accept, QString action);
    void rememberName(const MediaItem &item, const QString &name);
    using ContentDevice = std::function<std::unique_ptr<QIODevice>()>;
    QCoro::Task<> writeEnvelopeStream(QString path, QString name, ContentDevice content, qint64 size, bool overwrite);

    PodSessionPtr m_session;
    std::unique_ptr<PodKeys> m_keys;
    std::unique_ptr<MediaNames> m_names;
    std::unique_ptr<SharedNames> m_sharedNames;
};

#pragma once

#include "library/LibrarySource.h"
#include "library/MediaItem.h"
#include "library/SharedItemsSource.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

// Every photo and video of the library, or the demonstration library while nobody is signed in.
class MediaIndex : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool truncated READ truncated NOTIFY changed)
    Q_PROPERTY(bool demonstration READ demonstration NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString refreshedAtText READ refreshedAtText NOTIFY changed)
public:
    explicit MediaIndex(SharedItemsSource *sharedWithMe, QObject *parent = nullptr);
    ~MediaIndex() override;

    [[nodiscard]] QList<MediaItem> items() const;
    [[nodiscard]] QList<MediaItem> photos() const;
    [[nodiscard]] QList<MediaItem> videos() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool stale() const { return m_stale; }
    [[nodiscard]] bool truncated() const { return m_truncated; }
    [[nodiscard]] bool demonstration() const { return m_demonstration; }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] const std::optional<QDateTime> &refreshedAt() const { return m_refreshedAt; }
    [[nodiscard]] QString refreshedAtText() const;

    // The signed-in user's library; another user's replaces everything the index held.
    void setSource(std::shared_ptr<LibrarySource> source);
    [[nodiscard]] const std::shared_ptr<LibrarySource> &source() const { return m_source; }

    // A call while a walk runs waits for it; when it asks for fresh items, one more walk follows.
    QCoro::Task<> refresh(bool force = false);
    void invalidate();
    // Drops what the signed-out user's pod gave; the next refresh starts from nothing.
    void forgetUser();
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<> readPod(bool force);

    QPointer<SharedItemsSource> m_sharedWithMe;
    std::shared_ptr<LibrarySource> m_source;
    // Finished when the running refresh ends; waiters share it.
    QFuture<void> m_running;
    // Asked for fresh items while a walk ran: walk once more.
    bool m_again = false;
    QList<MediaItem> m_ownItems;
    bool m_demonstration = false;
    bool m_loading = false;
    bool m_stale = true;
    bool m_truncated = false;
    QString m_error;
    std::optional<QDateTime> m_refreshedAt;
};

#pragma once

#include "library/MediaItem.h"

#include <QtCore/QObject>
#include <QtCore/QHash>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The state of the preview dialog: the sequence, the position in it, the picture of
// the current item and, once asked for, its full file. Loads answer for one item only: an answer
// for an item that is no longer current is dropped. Holding Next starts no pile of loads: while
// one is under way, moving only marks the newest position, which loads when it ends.
class MediaPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool isGif READ isGif NOTIFY changed)
    Q_PROPERTY(bool shared READ shared NOTIFY changed)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorBody READ errorBody NOTIFY changed)
    Q_PROPERTY(QString smallSource READ smallSource NOTIFY changed)
    Q_PROPERTY(QString pictureSource READ pictureSource NOTIFY changed)
    Q_PROPERTY(QByteArray animation READ animation NOTIFY changed)
    Q_PROPERTY(QString fullSource READ fullSource NOTIFY changed)
    Q_PROPERTY(QSize originalSize READ originalSize NOTIFY changed)
    Q_PROPERTY(bool fullRequested READ fullRequested NOTIFY changed)
    Q_PROPERTY(int loadsInFlight READ loadsInFlight NOTIFY loadsChanged)
    Q_PROPERTY(int fullLoads READ fullLoads NOTIFY loadsChanged)
public:
    explicit MediaPreview(QObject *parent = nullptr);
    ~MediaPreview() override;

    // Opens on `item` within `items`: folders and other files are left out,
    // and an item not in the list is shown alone.
    void open(const QList<MediaItem> &items, const MediaItem &item);
    [[nodiscard]] const QList<MediaItem> &sequence() const { return m_items; }
    [[nodiscard]] std::optional<MediaItem> current() const;

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] int count() const { return int(m_items.size()); }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString url() const;
    [[nodiscard]] QString path() const;
    [[nodiscard]] QString kind() const;
    [[nodiscard]] bool isGif() const;
    [[nodiscard]] bool shared() const;
    [[nodiscard]] QString headerLine() const;
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] QString errorBody() const;
    [[nodiscard]] const QString &smallSource() const { return m_smallSource; }
    [[nodiscard]] QString pictureSource() const { return source(m_pictureId); }
    [[nodiscard]] const QByteArray &animation() const { return m_animation; }
    [[nodiscard]] QString fullSource() const { return source(m_fullId); }
    [[nodiscard]] QSize originalSize() const { return m_originalSize; }
    [[nodiscard]] bool fullRequested() const { return m_fullRequested; }
    [[nodiscard]] int loadsInFlight() const { return m_loadsInFlight; }
    [[nodiscard]] int fullLoads() const { return m_fullLoads; }

    // Moves by +1 or -1; nothing happens outside the sequence.
    Q_INVOKABLE void go(int delta);
    // The zoom changed to `scale`: past 1 the preview rendition is too coarse, so the full file
    // is asked for once (never for GIFs or videos, which show their own bytes already).
    Q_INVOKABLE void zoomChanged(qreal scale);
    // The dialog closed: pictures are let go and answers still on their way are dropped.
    Q_INVOKABLE void close();

    // Pictures decoded for the preview keep at most this longer side (the largest texture every
    // renderer takes); the full file of a larger photo is shrunk to it.
    static constexpr int maxShownSide = 8192;

signals:
    void changed();
    void loadsChanged();

private:
    [[nodiscard]] static QString source(const QString &id) { return id.isEmpty() ? QString() : QStringLiteral("image://preview/") + id; }
    void reset();
    void startLoad();
    QCoro::Task<> load(MediaItem item, quint64 generation);
    QCoro::Task<> loadFull(MediaItem item, quint64 generation);
    QCoro::Task<> prefetch(MediaItem item);
    void prefetchNeighbours();
    [[nodiscard]] bool isNeighbour(const QString &url) const;
    void setLoads(int delta);
    void releasePictures();

    QList<MediaItem> m_items;
    int m_index = 0;
    quint64 m_generation = 0;
    QString m_status;
    QString m_error;
    QString m_smallSource;
    QString m_pictureId;
    QByteArray m_animation;
    // The neighbours' pictures, decoded ahead: item URL → picture.
    QHash<QString, QImage> m_decoded;
    QString m_fullId;
    QSize m_originalSize;
    bool m_fullRequested = false;
    bool m_loading = false;
    bool m_loadWaiting = false;
    int m_loadsInFlight = 0;
    int m_prefetching = 0;
    int m_fullLoads = 0;
};

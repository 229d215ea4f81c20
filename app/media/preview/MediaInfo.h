#pragma once

#include "library/MediaItem.h"
#include "media/PhotoMetadata.h"

#include "media/preview/MediaPreview.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// What the information dialog lists about one item: where and how it is stored and,
// for photos, what the photo says about itself. Every value is plain text from the item or the
// photo; the screen shows it as such.
class MediaInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString kind READ kindWord NOTIFY changed)
    Q_PROPERTY(bool isPhoto READ isPhoto NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool reading READ reading NOTIFY changed)
    Q_PROPERTY(QVariantList photoRows READ photoRows NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    // Why the photo's file gives no picture; empty when it does or was not read.
    Q_PROPERTY(QString unreadable READ unreadable NOTIFY changed)
public:
    struct Row {
        QString label;
        QString value;
    };

    explicit MediaInfo(QObject *parent = nullptr);

    // Shows `item`; `rootPath` shortens the folder row. A photo's metadata is read at once.
    void show(const MediaItem &item, const QString &rootPath = {});
    // The preview's current item.
    Q_INVOKABLE void showCurrent(MediaPreview *preview, const QString &rootPath = {});
    [[nodiscard]] const std::optional<MediaItem> &item() const { return m_item; }

    [[nodiscard]] QString title() const { return m_item ? m_item->name() : QString(); }
    [[nodiscard]] QString url() const { return m_item ? m_item->url() : QString(); }
    [[nodiscard]] QString path() const { return m_item ? m_item->path() : QString(); }
    [[nodiscard]] QString kindWord() const;
    [[nodiscard]] bool isPhoto() const { return m_item && m_item->isPhoto(); }
    [[nodiscard]] QString sectionTitle() const;
    [[nodiscard]] QVariantList rows() const { return toVariant(m_rows); }
    [[nodiscard]] bool reading() const { return m_reading; }
    [[nodiscard]] QString unreadable() const { return m_unreadable; }
    [[nodiscard]] QVariantList photoRows() const { return toVariant(photoSection()); }
    // The text "Copy details" puts on the clipboard.
    [[nodiscard]] QString details() const;
    Q_INVOKABLE void copyDetails() const;

    [[nodiscard]] const QList<Row> &storageRows() const { return m_rows; }
    [[nodiscard]] QList<Row> photoSection() const;
    void setMetadata(std::optional<PhotoMetadata> metadata);

    // Exposed so tests can check the texts without a scene.
    [[nodiscard]] static QString kindText(const MediaItem &item);
    [[nodiscard]] static QString dimensionsText(int width, int height);
    [[nodiscard]] static QList<Row> storageRowsOf(const MediaItem &item, const QString &rootPath);
    // A WebID shortened to the name a person recognises: its first path segment, else its host.
    [[nodiscard]] static QString webIdLabel(const QString &webId);

signals:
    void changed();

private:
    [[nodiscard]] static QVariantList toVariant(const QList<Row> &rows);
    QCoro::Task<> readMetadata(MediaItem item, quint64 generation);

    std::optional<MediaItem> m_item;
    QList<Row> m_rows;
    bool m_reading = false;
    std::optional<PhotoMetadata> m_metadata;
    QString m_unreadable;
    quint64 m_generation = 0;
};

#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// The process-wide registry of thumbnails on screen: item URL → the live
// thumbnails showing it, newest last. rectOf gives the preview the origin of its grow animation.
class OnScreenThumbnails : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    [[nodiscard]] static OnScreenThumbnails *create(QQmlEngine *, QJSEngine *);
    [[nodiscard]] static OnScreenThumbnails &instance();

    // The thumbnail now shows `url` (empty: nothing); it leaves the list of its former URL.
    Q_INVOKABLE void enter(QQuickItem *thumbnail, const QString &url);
    Q_INVOKABLE void leave(QQuickItem *thumbnail);
    // The rectangle in scene coordinates of the newest laid-out thumbnail of `url`, or undefined.
    Q_INVOKABLE QVariant rectOf(const QString &url) const;
    [[nodiscard]] int urlCount() const { return int(m_onScreen.size()); }

private:
    OnScreenThumbnails() = default;
    QHash<QString, QList<QPointer<QQuickItem>>> m_onScreen;
    QHash<QQuickItem *, QString> m_urlOf;
};

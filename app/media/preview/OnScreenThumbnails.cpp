/*
 * Keeps two maps in step, URL to thumbnails and thumbnail to URL, so that a thumbnail can change
 * its URL or go without a search through the lists.
 */
#include "media/preview/OnScreenThumbnails.h"

#include <QtQml/QQmlEngine>

OnScreenThumbnails &OnScreenThumbnails::instance()
{
    // Made on first use and kept; CppOwnership stops a QML engine from deleting the object
    // create() hands it.
    static OnScreenThumbnails *registry = [] {
        auto *made = new OnScreenThumbnails;
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return *registry;
}

OnScreenThumbnails *OnScreenThumbnails::create(QQmlEngine *, QJSEngine *)
{
    return &instance();
}

void OnScreenThumbnails::enter(QQuickItem *thumbnail, const QString &url)
{
    if (!thumbnail)
        return;
    leave(thumbnail);
    if (url.isEmpty())
        return;
    m_onScreen[url].append(thumbnail);
    m_urlOf.insert(thumbnail, url);
}

void OnScreenThumbnails::leave(QQuickItem *thumbnail)
{
    const auto found = m_urlOf.find(thumbnail);
    if (found == m_urlOf.end())
        return;
    const QString url = *found;
    m_urlOf.erase(found);
    auto list = m_onScreen.find(url);
    if (list == m_onScreen.end())
        return;
    // Thumbnails destroyed without leave() are null entries by now and go out on the same pass.
    list->removeIf([thumbnail](const QPointer<QQuickItem> &entry) { return entry.isNull() || entry.data() == thumbnail; });
    if (list->isEmpty())
        m_onScreen.erase(list);
}

QVariant OnScreenThumbnails::rectOf(const QString &url) const
{
    const QList<QPointer<QQuickItem>> list = m_onScreen.value(url);
    // Newest first; one that is gone, hidden or without a size gives way to an older one.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        QQuickItem *item = it->data();
        if (!item || !item->window() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
            continue;
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    return {};
}

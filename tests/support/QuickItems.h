#pragma once

#include <QtCore/QMimeData>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

// Finding, checking and typing into items of a real Qt Quick scene.
namespace QuelvioTest {

// Delegates and popups are not QObject children of the window: walk the visual tree instead.
inline QQuickItem *findIn(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

inline QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    return findIn(window->contentItem(), name);
}

inline bool shown(QQuickItem *item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// Whether a click at the item's centre reaches it: shown, enabled, opaque and inside the window.
inline bool clickable(QQuickItem *item)
{
    if (!shown(item) || !item->isEnabled() || !item->window())
        return false;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (up->opacity() < 1)
            return false;
    }
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, item->window()->width(), item->window()->height()).contains(area.center());
}

// Presses the named control as its own handler would be run; it must be on screen.
inline void clickNamed(QQuickWindow *window, const QString &name)
{
    QQuickItem *target = findItem(window, name);
    QVERIFY2(shown(target), qPrintable(name));
    QVERIFY(QMetaObject::invokeMethod(target, "clicked"));
}

// What the desktop sends when files dragged from it enter the window at a point, and when they
// are let go there.
inline void dragFilesIn(QQuickWindow *window, QPointF at, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
}

inline void dropFiles(QQuickWindow *window, QPointF at, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

// The item's rectangle in the window.
inline QRectF sceneArea(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Clicks once the target is shown, enabled and at rest: a layout or a transition still moving it
// would take the click elsewhere. Then the pointer leaves, so that no hover tooltip opens over
// the next target on a slow run.
inline void clickWhenSettled(QQuickWindow *window, QQuickItem *item, int timeoutMs)
{
    QVERIFY(item);
    QRectF area;
    const auto settled = [&] {
        const QRectF now = clickable(item) ? sceneArea(item) : QRectF();
        const bool still = !now.isEmpty() && now == area;
        area = now;
        return still;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), timeoutMs);
    QTest::mouseClick(window, Qt::LeftButton, {}, area.center().toPoint());
    QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
}

// Qt Test types whole texts into widgets only; a window takes its text key by key.
inline void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace QuelvioTest

#pragma once

#include "browser/MediaBrowserState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>

// The album flows' work on the models, for the screen's dialogs to sequence. Each operation ends
// by calling `done` with whether it succeeded and the text that says why not.
class AlbumActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaBrowserState *browserState READ browserState WRITE setBrowserState REQUIRED)
public:
    using QObject::QObject;

    [[nodiscard]] MediaBrowserState *browserState() const { return m_state; }
    void setBrowserState(MediaBrowserState *state) { m_state = state; }

    // The addresses of the selected files, for adding them to an album.
    Q_INVOKABLE QStringList selectedFileUrls() const;

    Q_INVOKABLE void create(const QString &name, const QJSValue &done);
    // "Favourites" puts hearts on the files that have none yet.
    Q_INVOKABLE void addTo(const QString &name, const QStringList &urls, const QJSValue &done);
    Q_INVOKABLE void removeFrom(const QString &name, const QStringList &urls, const QJSValue &done);
    Q_INVOKABLE void rename(const QString &oldName, const QString &newName, const QJSValue &done);
    Q_INVOKABLE void deleteAlbum(const QString &name, const QJSValue &done);

private:
    void finish(QCoro::Task<bool> task, const QJSValue &done, std::function<QString()> errorText, std::function<void()> then = {});

    QPointer<MediaBrowserState> m_state;
};

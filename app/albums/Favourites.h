#pragma once

#include "library/MediaItem.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The paths of the items that carry a heart.
class Favourites : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool demo READ demo NOTIFY changed)
public:
    using QObject::QObject;

    [[nodiscard]] const QSet<QString> &paths() const { return m_paths; }
    [[nodiscard]] bool contains(const MediaItem &item) const { return m_paths.contains(item.path()); }
    [[nodiscard]] bool containsAll(const QList<MediaItem> &items) const;
    Q_INVOKABLE bool containsPath(const QString &path) const { return m_paths.contains(path); }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool demo() const { return m_demo; }

    QCoro::Task<> load();
    // Demonstration hearts change on screen only; nothing is written.
    Q_INVOKABLE void togglePath(const QString &path);

    // Drops the signed-out user's data, so the next user never sees it.
    void forgetUser();

signals:
    void changed();

private:
    QSet<QString> m_paths;
    QString m_error;
    bool m_demo = false;
};

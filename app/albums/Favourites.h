#pragma once

#include "albums/PodBackedModel.h"
#include "core/AsyncLock.h"
#include "library/MediaItem.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class PodMediaService;

// The paths of the items that carry a heart, stored as one encrypted document, "favourites.json".
// Changes show at once; writes go one after another, and a failed write takes back its own change.
class Favourites : public PodBackedModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
    Q_PROPERTY(int length READ length NOTIFY changed)
public:
    using PodBackedModel::PodBackedModel;

    [[nodiscard]] const QSet<QString> &paths() const { return m_paths; }
    [[nodiscard]] int length() const { return int(m_paths.size()); }
    [[nodiscard]] bool contains(const MediaItem &item) const { return m_paths.contains(item.path()); }
    [[nodiscard]] bool containsAll(const QList<MediaItem> &items) const;
    Q_INVOKABLE bool containsPath(const QString &path) const { return m_paths.contains(path); }
    // The full address of the stored document; empty while nobody is signed in.
    [[nodiscard]] QString fileUrl() const;

    QCoro::Task<> load() override;
    // All the files become favourites, or, when all of them are already, none of them.
    QCoro::Task<bool> toggleAll(QList<MediaItem> items);
    QCoro::Task<bool> forget(QStringList paths);
    QCoro::Task<bool> retarget(QMap<QString, QString> moves);

    // Drops the signed-out user's favourites, so the next user never sees them.
    void forgetUser();

private:
    struct Change {
        quint64 id = 0;
        QSet<QString> added;
        QSet<QString> removed;

        [[nodiscard]] QSet<QString> appliedTo(QSet<QString> paths) const { return paths.subtract(removed).unite(added); }
    };

    QCoro::Task<> ensureRead();
    // Reads first when needed, then changes every path at once and saves.
    QCoro::Task<bool> changeAll(std::function<QSet<QString>(QSet<QString>)> next);
    [[nodiscard]] Change apply(const QSet<QString> &paths);
    QCoro::Task<bool> save(Change change);
    // What is stored, with the changes not yet saved on top.
    void adopt(const QSet<QString> &stored);

    QSet<QString> m_paths;
    // As last read or written.
    QSet<QString> m_stored;
    // Writes that ended well: a read begun before one of them is out of date.
    quint64 m_saves = 0;
    AsyncLock m_writes;
    // Shown, and applied again over whatever a read or another device's write brings.
    QList<Change> m_unsaved;
    quint64 m_changes = 0;
};

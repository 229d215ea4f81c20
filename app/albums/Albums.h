#pragma once

#include "albums/PodBackedModel.h"
#include "core/AsyncLock.h"
#include "library/MediaItem.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class PodMediaService;

// The user's albums: each a name and the paths of its members, stored as one encrypted document
// per album in the pod's "albums" folder. Changes show in memory at once; writes go one after
// another, and a failed write takes back its own change only.
class Albums : public PodBackedModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
public:
    // Carries an album's sharing to its new document; gives problem lines.
    using Carry = std::function<QCoro::Task<QStringList>(QString name, QString url)>;

    using PodBackedModel::PodBackedModel;

    // Sorted by their lower-cased form.
    [[nodiscard]] QStringList names() const;
    [[nodiscard]] QSet<QString> members(const QString &name) const { return m_contents.value(name); }
    Q_INVOKABLE bool contains(const QString &name) const { return m_contents.contains(name); }
    // The document name ("albums/<id>.json") of an album.
    [[nodiscard]] QString documentOf(const QString &name) const { return m_files.value(name); }
    // The full address of the album's stored document; throws PodMediaException for an unknown album.
    [[nodiscard]] QString fileUrlOf(const QString &name) const;
    // The message that says why the name cannot be used; empty when it can.
    [[nodiscard]] QString validateName(const QString &name, const QString &currentName) const;

    QCoro::Task<> load() override;
    QCoro::Task<bool> create(QString name);
    QCoro::Task<bool> add(QString name, QList<MediaItem> items);
    QCoro::Task<bool> remove(QString name, QList<MediaItem> items);
    QCoro::Task<bool> rename(QString oldName, QString newName);
    QCoro::Task<bool> deleteAlbum(QString name);
    QCoro::Task<bool> forget(QStringList paths);
    QCoro::Task<bool> retarget(QMap<QString, QString> moves);
    QCoro::Task<QStringList> moveToRandomNames(Carry carry);

    // Drops the signed-out user's albums, so the next user never sees them.
    void forgetUser();

private:
    // What one operation did to one album, so that a failed write can take back exactly that.
    struct Change {
        QString album;
        QSet<QString> added;
        QSet<QString> removed;
    };
    using Operation = std::function<QCoro::Task<>(Storage storage)>;

    QCoro::Task<> loadFrom(Storage storage);
    QCoro::Task<bool> chain(Operation operation);
    QCoro::Task<bool> save(QList<Change> changes);
    // Changes the members of every album at once and saves those that changed.
    QCoro::Task<bool> changeEach(std::function<QSet<QString>(QSet<QString>)> next);
    QCoro::Task<> write(Storage storage, QString document, QString name, QSet<QString> members);
    QCoro::Task<> removeDocument(Storage storage, QString document);
    QCoro::Task<> ensureAlbumsFolder(Storage storage);
    [[nodiscard]] Change applyMembers(const QString &album, const QSet<QString> &members);
    void undo(const Change &change);

    QHash<QString, QSet<QString>> m_contents;
    QHash<QString, QString> m_files;
    AsyncLock m_writes;
    // Old-style documents that a random one of the same album replaced; moved albums leave them.
    QStringList m_leftovers;
};

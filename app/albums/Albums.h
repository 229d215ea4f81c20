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
    // What one operation did to one album's members: applied again over whatever a read or
    // another device's write brings until it is saved, and taken back alone if that fails.
    struct Change {
        quint64 id = 0;
        QString album;
        QSet<QString> added;
        QSet<QString> removed;

        [[nodiscard]] QSet<QString> appliedTo(QSet<QString> members) const { return members.subtract(removed).unite(added); }
    };
    using Operation = std::function<QCoro::Task<>(Storage storage)>;

    // What one read of the albums folder found.
    struct Read {
        QHash<QString, QSet<QString>> contents;
        QHash<QString, QString> files;
        // Old-style documents a random one of the same album replaced.
        QStringList leftovers;
        QStringList problems;
    };

    QCoro::Task<> loadFrom(Storage storage);
    QCoro::Task<Read> readAll(Storage storage);
    // Takes what was read, with the changes made here and not yet saved on top.
    void install(Read read);
    QCoro::Task<bool> chain(Operation operation);
    QCoro::Task<bool> save(QList<Change> changes);
    // Changes the members of every album at once and saves those that changed.
    QCoro::Task<bool> changeEach(std::function<QSet<QString>(QSet<QString>)> next);
    // Applies the edit to the album's document as stored now; gives the members it holds then.
    QCoro::Task<QSet<QString>> update(Storage storage, QString document, std::function<std::optional<QString>(std::optional<QString>)> edit);
    QCoro::Task<> removeDocument(Storage storage, QString document);
    QCoro::Task<> ensureAlbumsFolder(Storage storage);
    [[nodiscard]] Change applyMembers(const QString &album, const QSet<QString> &members);
    // The album's members as stored, with its changes not yet saved on top.
    void adopt(const QString &album, const QSet<QString> &stored);
    // Renames what is kept about an album in memory.
    void moveAlbum(const QString &from, const QString &to);

    QHash<QString, QSet<QString>> m_contents;
    QHash<QString, QString> m_files;
    // As last read or written.
    QHash<QString, QSet<QString>> m_stored;
    QList<Change> m_unsaved;
    quint64 m_changes = 0;
    // Albums created here whose document may not be stored yet: a read keeps them.
    QHash<QString, QString> m_creating;
    // Writes that ended well: a read begun before one of them is out of date.
    quint64 m_saves = 0;
    AsyncLock m_writes;
    // Old-style documents that a random one of the same album replaced; moved albums leave them.
    QStringList m_leftovers;
};

#pragma once

#include "library/MediaItem.h"
#include "ops/MediaFollowers.h"
#include "ops/MoveJournal.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Moves of media in the signed-in user's pod. A stored file is never rewritten in place (a server
// may keep part of an upload cut short): the new copy is written under a fresh stored name, the
// names, hearts, albums and grants are switched to it, and only then the former copy goes. Each
// move is recorded in the pod while it runs; settle() finishes or undoes one left half done.
class PodMediaMoves {
public:
    using Storage = std::shared_ptr<PodMediaService>;

    PodMediaMoves(Storage storage, MediaFollowers followers);

    // The file in `folder` shown as `name`; its new path. Failures of carrying grants are added
    // to `failures` as "{name}: {failure}".
    QCoro::Task<QString> moveFile(MediaItem item, QString folder, QString name, QStringList *failures = nullptr);
    // The folder as a child of `parent` shown as `name`; every former path with its new one.
    QCoro::Task<QMap<QString, QString>> moveFolder(MediaItem item, QString parent, QString name, QStringList *failures = nullptr);
    // Finishes every move whose copy is whole and undoes the others; the moves still pending
    // because the pod could not be reached. Run before any other operation changes media.
    QCoro::Task<int> settle();

    [[nodiscard]] MoveJournal &journal() { return m_journal; }

private:
    struct Copied {
        QMap<QString, QString> moves;
        QMap<QString, QString> names;
        QSet<QString> files;
        // Files stored under names that are not random, whose renditions were copied.
        QStringList renditionsCopied;
        // Folders whose listing held something that was not copied.
        QSet<QString> incomplete;
    };
    QCoro::Task<> copyInto(QString from, QString to, Copied &copied, QStringList *failures);
    QCoro::Task<> finishFile(PendingMove move);
    QCoro::Task<> undoFile(PendingMove move);
    QCoro::Task<> finishFolder(PendingMove move);
    QCoro::Task<> undoFolder(PendingMove move);
    // Deletes the former file; the failure's text, empty on success (a file already gone counts).
    QCoro::Task<QString> deleteFormerFile(QString path);

    Storage m_storage;
    MediaFollowers m_followers;
    MoveJournal m_journal;
};

#pragma once

#include "core/AsyncLock.h"
#include "pod/transport/PodSession.h"
#include "storage/EncryptedJsonFile.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class PodKeys;

// A move of media that has begun and not ended: where from, where to, and how far it got.
struct PendingMove {
    QString from;
    QString to;
    QString name;
    bool folder = false;
    // A folder whose copy is whole: the move finishes from here on, it is no longer undone.
    bool copied = false;
    // Of a copied folder: every former path below it and its new path, and which are files.
    QMap<QString, QString> moves;
    QSet<QString> files;
    // The former folder holds only what was copied, so it goes whole.
    bool whole = false;

    friend bool operator==(const PendingMove &, const PendingMove &) = default;
};

// The moves under way, kept in the pod ("moves.json", encrypted) so that one cut short by a
// failure or a killed process is finished or undone by the next start, on any machine.
class MoveJournal {
public:
    MoveJournal(PodSessionPtr session, PodKeys &keys);

    static inline const QString documentName = QStringLiteral("moves.json");

    // What is pending in the pod now.
    QCoro::Task<QList<PendingMove>> pending();
    // Adds, replaces (same `from`) or drops moves in one write.
    QCoro::Task<> record(PendingMove move);
    QCoro::Task<> drop(QString from);

    [[nodiscard]] static QByteArray write(const QList<PendingMove> &moves);
    // Throws PodMediaException when the text is not a journal.
    [[nodiscard]] static QList<PendingMove> parse(const QByteArray &json);

private:
    QCoro::Task<> change(std::function<void(QList<PendingMove> &)> apply);

    PodSessionPtr m_session;
    PodKeys &m_keys;
    EncryptedJsonFile m_file{documentName, false};
    AsyncLock m_writes;
    // What this process last read or wrote, with its version: a change starts from it and reads
    // again only when the pod has moved on.
    std::optional<std::pair<QList<PendingMove>, QByteArray>> m_known;
};

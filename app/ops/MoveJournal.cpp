/*
 * Keeps the list of unfinished moves as one encrypted JSON document, identified by each move's
 * former path. Recording and dropping both hand a small edit to a shared routine, which applies it
 * to the last known list and writes the result against the version that list came with. When the
 * write does not go through because of that version, the list is read again and the edit repeated.
 */
#include "ops/MoveJournal.h"

#include "storage/PodKeys.h"
#include "storage/StorageErrors.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

constexpr int maxWriteAttempts = 5;

QJsonObject toJson(const PendingMove &move)
{
    QJsonObject object{{"from", move.from}, {"to", move.to}, {"name", move.name}, {"folder", move.folder}, {"copied", move.copied}};
    // The path map, file set and whole flag are stored only once a folder is copied; before that
    // they read back as empty and false.
    if (move.copied && move.folder) {
        QJsonObject moves;
        for (auto it = move.moves.cbegin(); it != move.moves.cend(); ++it)
            moves.insert(it.key(), it.value());
        object.insert("moves", moves);
        QJsonArray files;
        for (const QString &file : move.files)
            files.append(file);
        object.insert("files", files);
        object.insert("whole", move.whole);
    }
    return object;
}

PendingMove fromJson(const QJsonObject &object)
{
    PendingMove move;
    move.from = object.value("from").toString();
    move.to = object.value("to").toString();
    move.name = object.value("name").toString();
    move.folder = object.value("folder").toBool();
    move.copied = object.value("copied").toBool();
    const QJsonObject moves = object.value("moves").toObject();
    for (auto it = moves.begin(); it != moves.end(); ++it)
        move.moves.insert(it.key(), it.value().toString());
    for (const QJsonValue &file : object.value("files").toArray())
        move.files.insert(file.toString());
    move.whole = object.value("whole").toBool();
    // Missing optional fields fall back to defaults, but a move without both ends could be neither
    // finished nor undone.
    if (move.from.isEmpty() || move.to.isEmpty())
        throw PodMediaException(QStringLiteral("A record of a move in your Pod is damaged."));
    return move;
}

} // namespace

MoveJournal::MoveJournal(PodSessionPtr session, PodKeys &keys) : m_session(std::move(session)), m_keys(keys) {}

QByteArray MoveJournal::write(const QList<PendingMove> &moves)
{
    QJsonArray list;
    for (const PendingMove &move : moves)
        list.append(toJson(move));
    return QJsonDocument(QJsonObject{{"moves", list}}).toJson(QJsonDocument::Compact);
}

// An object without "moves" gives an empty list, while one damaged entry rejects the whole
// document.
QList<PendingMove> MoveJournal::parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw PodMediaException(QStringLiteral("The record of moves in your Pod is damaged."));
    QList<PendingMove> moves;
    for (const QJsonValue &value : document.object().value("moves").toArray())
        moves.append(fromJson(value.toObject()));
    return moves;
}

QCoro::Task<QList<PendingMove>> MoveJournal::pending()
{
    QCoro::Task<std::optional<PodFiles::VersionedText>> reading = m_file.read(m_session, m_keys);
    const std::optional<PodFiles::VersionedText> stored = co_await reading;
    if (!stored) {
        // The empty version marks a document that does not exist yet, so the next write creates
        // it.
        m_known = std::pair{QList<PendingMove>{}, QByteArray()};
        co_return QList<PendingMove>{};
    }
    QList<PendingMove> moves = parse(stored->text.toUtf8());
    m_known = std::pair{moves, stored->etag};
    co_return moves;
}

QCoro::Task<> MoveJournal::record(PendingMove move)
{
    // A known move is replaced in place and keeps its position; a new one goes last.
    QCoro::Task<> changing = change([move](QList<PendingMove> &moves) {
        for (PendingMove &known : moves) {
            if (known.from == move.from) {
                known = move;
                return;
            }
        }
        moves.append(move);
    });
    co_await changing;
}

QCoro::Task<> MoveJournal::drop(QString from)
{
    QCoro::Task<> changing = change([from](QList<PendingMove> &moves) {
        moves.removeIf([&from](const PendingMove &move) { return move.from == from; });
    });
    co_await changing;
}

// The edit may run once per attempt, each time on a fresh copy of the list, so it must depend on
// nothing but that list.
QCoro::Task<> MoveJournal::change(std::function<void(QList<PendingMove> &)> apply)
{
    QCoro::Task<AsyncLock::Guard> locking = m_writes.lock();
    // Held until the coroutine ends, so changes made through this object run one after another.
    const AsyncLock::Guard guard = co_await locking;
    for (int attempt = 0; attempt < maxWriteAttempts; ++attempt) {
        // With a list in memory, the first attempt reads nothing and the other four each read
        // first.
        if (!m_known || attempt > 0) {
            QCoro::Task<QList<PendingMove>> reading = pending();
            co_await reading;
        }
        QList<PendingMove> moves = m_known->first;
        const QList<PendingMove> before = moves;
        apply(moves);
        // An edit without effect, such as dropping an unknown path, costs no write.
        if (moves == before)
            co_return;
        // Taken before the known state is cleared; should the write throw, the next change starts
        // by reading.
        const QByteArray etag = m_known->second;
        // Without a version the document is new: written only if nobody made it meanwhile.
        m_known.reset();
        QCoro::Task<std::optional<QByteArray>> writing = m_file.write(m_session, m_keys, QString::fromUtf8(write(moves)), etag);
        const std::optional<QByteArray> written = co_await writing;
        if (written) {
            // Without a returned version the state stays unknown, since keeping an empty one would
            // pass the document off as new.
            if (!written->isEmpty())
                m_known = std::pair{moves, *written};
            co_return;
        }
    }
    throw PodMediaException(QStringLiteral("The record of moves in your Pod kept changing, so it could not be saved."));
}

/*
 * Rewrites or drops paths after items or folders have moved or gone, by plain string comparison. A
 * folder matches just where a slash follows its name, so "trip" covers "trip/1.jpg" but not
 * "trip2/1.jpg".
 */
#include "albums/MemberMoves.h"

namespace MemberMoves {

QString retarget(const QString &path, const QMap<QString, QString> &moves)
{
    const auto exact = moves.constFind(path);
    if (exact != moves.cend())
        return *exact;
    qsizetype longest = -1;
    QString moved = path;
    for (auto move = moves.cbegin(); move != moves.cend(); ++move) {
        const QString &from = move.key();
        // The size test also keeps the index within the path.
        if (from.size() > longest && path.size() > from.size() && path.startsWith(from) && path[from.size()] == u'/') {
            longest = from.size();
            // With "a" moved to "x" and "a/b" to "y", "a/b/c" becomes "y/c"; the rest brings its
            // own slash.
            moved = move.value() + path.mid(from.size());
        }
    }
    return moved;
}

QSet<QString> retarget(const QSet<QString> &paths, const QMap<QString, QString> &moves)
{
    QSet<QString> moved;
    // Results are not moved again, so two names can be swapped; paths that meet in one place
    // merge.
    for (const QString &path : paths)
        moved.insert(retarget(path, moves));
    return moved;
}

bool isForgotten(const QString &path, const QStringList &forgotten)
{
    return std::any_of(forgotten.cbegin(), forgotten.cend(), [&path](const QString &gone) {
        return path == gone || (path.size() > gone.size() && path.startsWith(gone) && path[gone.size()] == u'/');
    });
}

QSet<QString> withoutForgotten(QSet<QString> paths, const QStringList &forgotten)
{
    paths.removeIf([&forgotten](const QString &path) { return isForgotten(path, forgotten); });
    return paths;
}

} // namespace MemberMoves

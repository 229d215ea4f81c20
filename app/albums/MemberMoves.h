#pragma once

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

// How members follow their items when items or folders are renamed, moved or deleted.
namespace MemberMoves {

// The path's new place: the move of exactly this path, else the move of its innermost moved
// folder (the longest old path that is a folder of it), else the path unchanged. Map order
// cannot decide this: a folder and a folder inside it can both move at once.
[[nodiscard]] QString retarget(const QString &path, const QMap<QString, QString> &moves);
[[nodiscard]] QSet<QString> retarget(const QSet<QString> &paths, const QMap<QString, QString> &moves);

// Whether the path is one of the given paths or lies below one of them.
[[nodiscard]] bool isForgotten(const QString &path, const QStringList &forgotten);
[[nodiscard]] QSet<QString> withoutForgotten(QSet<QString> paths, const QStringList &forgotten);

} // namespace MemberMoves

#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class Albums;
class Favourites;

// What must follow media when it moves or goes: the hearts, the albums and what is shared. Each
// may be left empty (a script without the models). retarget is false when a model could not save.
struct MediaFollowers {
    std::function<QCoro::Task<bool>(QMap<QString, QString> moves)> retarget;
    std::function<QCoro::Task<bool>(QStringList paths)> forget;
    // Grants the new address the sharing of the former one; the failures.
    std::function<QCoro::Task<QStringList>(QString formerUrl, QString newUrl)> carryAccess;

    // Favourites first, then albums; either may be null.
    [[nodiscard]] static MediaFollowers of(Favourites *favourites, Albums *albums);
};

/*
 * Builds the callbacks that pass a move or a removal of media on to the favourites and the albums.
 * Each callback loads a model if needed, then changes it, favourites before albums. A model that
 * is null when its turn comes is skipped and does not count as a failure. The captures live in the
 * returned object, which must outlive a running task.
 */
#include "ops/MediaFollowers.h"

#include "albums/Albums.h"
#include "albums/Favourites.h"

#include <QtCore/QPointer>

namespace {

// A model that was never read would change nothing and call that a success.
QCoro::Task<bool> ensureLoaded(PodBackedModel *model)
{
    if (!model->loaded()) {
        QCoro::Task<> loading = model->load();
        co_await loading;
    }
    // A demo model counts as ready even when loading left it unloaded.
    co_return model->loaded() || model->demo();
}

} // namespace

MediaFollowers MediaFollowers::of(Favourites *favourites, Albums *albums)
{
    MediaFollowers followers;
    const QPointer<Favourites> hearts(favourites);
    const QPointer<Albums> gathered(albums);
    followers.retarget = [hearts, gathered](QMap<QString, QString> moves) -> QCoro::Task<bool> {
        bool saved = true;
        if (hearts) {
            QCoro::Task<bool> loading = ensureLoaded(hearts);
            // The model can be destroyed while the load is suspended, so the pointer is tested
            // again. Stopping here leaves the albums untouched.
            if (!co_await loading || !hearts)
                co_return false;
            QCoro::Task<bool> retargeting = hearts->retarget(moves);
            saved = co_await retargeting && saved;
        }
        if (gathered) {
            QCoro::Task<bool> loading = ensureLoaded(gathered);
            if (!co_await loading || !gathered)
                co_return false;
            QCoro::Task<bool> retargeting = gathered->retarget(moves);
            // Awaiting before testing saved lets the albums follow even when the favourites could
            // not save.
            saved = co_await retargeting && saved;
        }
        co_return saved;
    };
    followers.forget = [hearts, gathered](QStringList paths) -> QCoro::Task<bool> {
        bool saved = true;
        if (hearts) {
            QCoro::Task<bool> loading = ensureLoaded(hearts);
            if (!co_await loading || !hearts)
                co_return false;
            QCoro::Task<bool> forgetting = hearts->forget(paths);
            saved = co_await forgetting && saved;
        }
        if (gathered) {
            QCoro::Task<bool> loading = ensureLoaded(gathered);
            if (!co_await loading || !gathered)
                co_return false;
            QCoro::Task<bool> forgetting = gathered->forget(paths);
            saved = co_await forgetting && saved;
        }
        co_return saved;
    };
    return followers;
}

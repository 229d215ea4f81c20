#include "albums/Favourites.h"

#include "core/SignInState.h"
#include "library/DemoLibrary.h"

bool Favourites::containsAll(const QList<MediaItem> &items) const
{
    if (items.isEmpty())
        return false;
    return std::all_of(items.cbegin(), items.cend(), [this](const MediaItem &item) { return contains(item); });
}

QCoro::Task<> Favourites::load()
{
    m_demo = !SignInState::instance().isSignedIn();
    if (m_demo) {
        m_paths = DemoLibrary::favourites();
        m_error.clear();
    }
    emit changed();
    co_return;
}

void Favourites::togglePath(const QString &path)
{
    if (!m_demo)
        return;
    if (!m_paths.remove(path))
        m_paths.insert(path);
    emit changed();
}

void Favourites::forgetUser()
{
    m_paths.clear();
    m_error.clear();
    emit changed();
}

#include "albums/Albums.h"

#include "core/SignInState.h"
#include "library/DemoLibrary.h"

#include <algorithm>

QStringList Albums::names() const
{
    QStringList sorted = m_contents.keys();
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return sorted;
}

QCoro::Task<> Albums::load()
{
    m_demo = !SignInState::instance().isSignedIn();
    if (m_demo) {
        m_contents.clear();
        for (const DemoAlbum &album : DemoLibrary::albums())
            m_contents.insert(album.name, album.paths);
        m_error.clear();
    }
    emit changed();
    co_return;
}

void Albums::forgetUser()
{
    m_contents.clear();
    m_error.clear();
    emit changed();
}

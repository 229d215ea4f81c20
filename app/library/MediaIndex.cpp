#include "library/MediaIndex.h"

#include "core/Log.h"
#include "core/QuelvioError.h"
#include "core/SignInState.h"
#include "library/DemoLibrary.h"
#include "library/Formatting.h"

MediaIndex::MediaIndex(SharedItemsSource *sharedWithMe, QObject *parent)
    : QObject(parent), m_sharedWithMe(sharedWithMe)
{
    if (m_sharedWithMe)
        connect(m_sharedWithMe, &SharedItemsSource::changed, this, &MediaIndex::changed);
}

MediaIndex::~MediaIndex() = default;

QList<MediaItem> MediaIndex::items() const
{
    if (m_demonstration || !m_sharedWithMe)
        return m_ownItems;
    return m_ownItems + m_sharedWithMe->sharedItems();
}

QList<MediaItem> MediaIndex::photos() const
{
    QList<MediaItem> result;
    for (const MediaItem &item : items()) {
        if (item.isPhoto())
            result.append(item);
    }
    return result;
}

QList<MediaItem> MediaIndex::videos() const
{
    QList<MediaItem> result;
    for (const MediaItem &item : items()) {
        if (item.isVideo())
            result.append(item);
    }
    return result;
}

QString MediaIndex::refreshedAtText() const
{
    return m_refreshedAt ? formatDateTime(m_refreshedAt) : QString();
}

void MediaIndex::forgetUser()
{
    m_ownItems.clear();
    m_error.clear();
    m_refreshedAt.reset();
    m_truncated = false;
    m_stale = true;
    emit changed();
}

void MediaIndex::dispose()
{
    if (m_sharedWithMe)
        disconnect(m_sharedWithMe, nullptr, this, nullptr);
    m_sharedWithMe = nullptr;
}

QCoro::Task<> MediaIndex::refresh(bool force)
{
    if (m_loading)
        co_return;
    const bool demo = !SignInState::instance().isSignedIn();
    if (demo != m_demonstration)
        force = true;
    if (!force && !m_stale && m_error.isEmpty()) {
        if (m_sharedWithMe)
            co_await m_sharedWithMe->load(false);
        co_return;
    }

    QPointer<MediaIndex> self(this);
    m_loading = true;
    m_error.clear();
    emit changed();

    if (demo) {
        m_ownItems = DemoLibrary::items();
        m_demonstration = true;
        m_truncated = false;
        m_stale = false;
        m_refreshedAt = QDateTime::currentDateTime();
    } else {
        co_await readPod(force);
        if (!self)
            co_return;
    }
    m_loading = false;
    emit changed();
}

QCoro::Task<> MediaIndex::readPod(bool force)
{
    QPointer<MediaIndex> self(this);
    if (m_demonstration) {
        // Sample items must never pass for the signed-in user's own, even if the walk fails.
        m_ownItems.clear();
        m_demonstration = false;
    }
    try {
        if (!m_podLibrary.list)
            throw QuelvioError(QStringLiteral("The album cannot be read yet."));
        QCoro::Task<LibraryWalkResult> walk = walkLibrary(m_podLibrary.rootPath(), m_podLibrary.list);
        LibraryWalkResult found = co_await walk;
        if (!self)
            co_return;
        if (m_sharedWithMe)
            co_await m_sharedWithMe->load(force);
        if (!self)
            co_return;
        m_ownItems = std::move(found.files);
        m_truncated = found.truncated;
        m_stale = false;
        m_refreshedAt = QDateTime::currentDateTime();
    } catch (const QuelvioError &failure) {
        if (!self)
            co_return;
        m_error = failure.text();
        m_stale = true;
        QUELVIO_WARN << "could not scan the album: " << failure.text();
    } catch (const std::exception &failure) {
        // Whatever failed, the index must leave its loading state.
        if (!self)
            co_return;
        m_error = QString::fromUtf8(failure.what());
        m_stale = true;
        QUELVIO_WARN << "could not scan the album: " << m_error;
    }
}

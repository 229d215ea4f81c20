/*
 * Holds the list of media and reloads it on `refresh`, either from the demonstration library or by
 * walking the signed-in user's source in `readPod`. One refresh runs at a time: later calls wait
 * on its future, and `m_again` makes it go round once more when its result would be out of date.
 * Own items are stored here, while shared ones are appended on each call of `items`. The index may
 * be destroyed during a wait, so a `QPointer` is tested before members are touched again.
 */
#include "library/MediaIndex.h"

#include "core/Log.h"
#include "core/QuelvioError.h"
#include "core/SignInState.h"
#include "library/DemoLibrary.h"
#include "library/Formatting.h"
#include "library/LibraryWalk.h"

#include <QtCore/QPromise>
#include <qcoro/qcorofuture.h>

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

void MediaIndex::setSource(std::shared_ptr<LibrarySource> source)
{
    // Owners are compared, not pointers: a new source for the same user keeps the items.
    // `m_source` is replaced before `forgetUser` emits, so listeners already see the new one.
    const QString before = m_source ? m_source->owner() : QString();
    const QString after = source ? source->owner() : QString();
    m_source = std::move(source);
    if (before != after)
        forgetUser();
}

void MediaIndex::invalidate()
{
    // The stale mark alone would not do during a walk, since a successful walk clears it at its
    // end.
    m_stale = true;
    if (m_loading)
        m_again = true;
}

void MediaIndex::forgetUser()
{
    m_ownItems.clear();
    m_error.clear();
    m_refreshedAt.reset();
    m_truncated = false;
    m_stale = true;
    if (m_loading)
        m_again = true;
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
    if (m_loading) {
        if (force)
            m_again = true;
        // The future is copied because a later refresh replaces the member.
        QFuture<void> running = m_running;
        co_await running;
        co_return;
    }
    bool demo = !SignInState::instance().isSignedIn();
    // Signing in or out changes which library applies, so the items held are no longer current.
    if (demo != m_demonstration)
        force = true;
    if (!force && !m_stale && m_error.isEmpty()) {
        if (m_sharedWithMe)
            co_await m_sharedWithMe->load(false);
        co_return;
    }

    QPointer<MediaIndex> self(this);
    QPromise<void> running;
    running.start();
    m_running = running.future();
    m_loading = true;
    m_error.clear();
    emit changed();

    do {
        // Cleared before the work starts, so a request made during it survives; the sign-in state
        // is read afresh in each round.
        m_again = false;
        demo = !SignInState::instance().isSignedIn();
        if (demo) {
            m_ownItems = DemoLibrary::items();
            m_demonstration = true;
            m_truncated = false;
            m_stale = false;
            m_refreshedAt = QDateTime::currentDateTime();
        } else {
            co_await readPod(force);
            if (!self) {
                // `running` is a local, so the waiters can be released even though the index is
                // gone.
                running.finish();
                co_return;
            }
        }
    } while (m_again);
    // Reset before the future finishes, so a resumed waiter that refreshes again starts a new
    // walk.
    m_loading = false;
    running.finish();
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
        if (!m_source)
            throw QuelvioError(QStringLiteral("The album cannot be read yet."));
        // This copy keeps the source alive during the walk and lets the check below notice a
        // replacement.
        std::shared_ptr<LibrarySource> source = m_source;
        const QList<MediaKind> kinds{MediaKind::photo, MediaKind::video};
        QCoro::Task<LibraryWalkResult> walk =
            walkLibrary(source->rootPath(), [source, kinds](QString path) { return source->listFolder(path, kinds); });
        LibraryWalkResult found = co_await walk;
        if (!self)
            co_return;
        // Signed out or in as someone else meanwhile: these items are not the library's now.
        if (source != m_source) {
            m_again = true;
            co_return;
        }
        if (m_sharedWithMe)
            co_await m_sharedWithMe->load(force);
        if (!self)
            co_return;
        // Reached only when both loads succeeded; a failure keeps the former list.
        m_ownItems = std::move(found.files);
        m_truncated = found.truncated;
        m_stale = false;
        m_refreshedAt = QDateTime::currentDateTime();
    } catch (const QuelvioError &failure) {
        if (!self)
            co_return;
        // Another round follows, so this failure is not shown.
        if (m_again)
            co_return;
        m_error = failure.text();
        m_stale = true;
        QUELVIO_WARN << "could not scan the album: " << failure.text();
    } catch (const std::exception &failure) {
        // Whatever failed, the index must leave its loading state.
        if (!self || m_again)
            co_return;
        m_error = QString::fromUtf8(failure.what());
        m_stale = true;
        QUELVIO_WARN << "could not scan the album: " << m_error;
    }
}

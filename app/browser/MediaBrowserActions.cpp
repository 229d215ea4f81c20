/*
 * Takes dropped or picked files into the folder being browsed and makes sure the security key is
 * there first. Drops and picks both become ImportEntry lists and meet in upload(), which runs a
 * MediaImporter and copies its progress into this object for the page to show. While m_importer is
 * set an import is running, and a further upload() returns at once. Most steps wait, so the page
 * and the browser state are held by QPointer and tested again after waiting.
 */
#include "browser/MediaBrowserActions.h"

#include "core/Detach.h"
#include "import/ImportNames.h"
#include "import/MediaImporter.h"
#include "library/MediaIndex.h"
#include "pod/keys/KeyManager.h"
#include "storage/NameRules.h"
#include "storage/PodKeys.h"
#include "storage/PodMediaService.h"

#include <QtCore/QFileInfo>
#include <qcoro/qcorosignal.h>

namespace {

const QString addAction = QStringLiteral("add photos and videos");

} // namespace

MediaBrowserActions::MediaBrowserActions(QObject *parent) : QObject(parent) {}

MediaBrowserActions::~MediaBrowserActions()
{
    // An import outlives its page: it stops after the file it is storing.
    if (m_importer)
        m_importer->cancel();
}

void MediaBrowserActions::setBrowserState(MediaBrowserState *state)
{
    if (m_browserState)
        disconnect(m_browserState, nullptr, this, nullptr);
    m_browserState = state;
    if (state)
        connect(state, &MediaBrowserState::changed, this, &MediaBrowserActions::dropEnabledChanged);
    emit dropEnabledChanged();
}

bool MediaBrowserActions::dropEnabled() const
{
    return m_browserState && m_browserState->section() == LibrarySection::Library && !m_browserState->rootPath().isEmpty();
}

bool MediaBrowserActions::cancelling() const
{
    return m_importer && m_importer->cancelled();
}

// Each file counts twice, once when prepared and once when finished. With 4 files, 3 prepared and
// 1 finished, the result is 4 / 8 = 0.5. A total of zero is answered first to avoid dividing by
// it.
double MediaBrowserActions::importProgress() const
{
    return m_total == 0 ? 0.0 : (m_finished + m_prepared) / (2.0 * m_total);
}

// One local file among the addresses is enough; dropped() filters out the rest.
bool MediaBrowserActions::acceptsDrop(const QList<QUrl> &urls) const
{
    return dropEnabled() && std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

// Despite its form as a question, a refusal also emits the message that explains it. Without a
// browser state it answers false silently.
bool MediaBrowserActions::folderIsWritable()
{
    if (!m_browserState)
        return false;
    if (m_browserState->demo()) {
        const ImportMessage refusal = ImportMessages::demoRefused(addAction);
        emit message(refusal.title, refusal.text);
        return false;
    }
    if (const std::optional<QString> segment = NameRules::unsafeSegment(m_browserState->currentPath())) {
        const ImportMessage refusal = ImportMessages::unsafeFolder(*segment);
        emit message(refusal.title, refusal.text);
        return false;
    }
    return true;
}

void MediaBrowserActions::dropFiles(const QList<QUrl> &urls)
{
    detach(dropped(urls), "adding dropped files");
}

// Files are uploaded first and the refused folders named afterwards, so a mixed drop still stores
// its files. The page is tested before the message because the upload may have outlasted it.
QCoro::Task<> MediaBrowserActions::dropped(QList<QUrl> urls)
{
    QPointer<MediaBrowserActions> self(this);
    // Only files of this computer: a link dragged from a web page is not read from here.
    urls.removeIf([](const QUrl &url) { return !url.isLocalFile(); });
    if (urls.isEmpty() || !folderIsWritable())
        co_return;
    QList<ImportEntry> files;
    QStringList folders;
    for (const QUrl &url : std::as_const(urls)) {
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            folders.append(info.fileName());
        else
            files.append({ImportNames::droppedName(url), info.absoluteFilePath()});
    }
    if (!files.isEmpty()) {
        QCoro::Task<> uploading = upload(files);
        co_await uploading;
    }
    if (self && !folders.isEmpty()) {
        const ImportMessage refusal = ImportMessages::foldersRefused(folders);
        emit self->message(refusal.title, refusal.text);
    }
}

void MediaBrowserActions::addFiles(const QList<QUrl> &urls)
{
    QList<ImportEntry> entries;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            entries.append({ImportNames::droppedName(url), QFileInfo(url.toLocalFile()).absoluteFilePath()});
    }
    if (!entries.isEmpty())
        detach(upload(entries), "adding picked files");
}

// The importer stays set until its run returns; the signal lets the page show `cancelling` in the
// meantime.
void MediaBrowserActions::cancelImport()
{
    if (!m_importer)
        return;
    m_importer->cancel();
    emit importChanged();
}

// Asks for the key only if none is held, then waits for the prompt to close. Closing says nothing
// about whether a key was entered, so the check is repeated and its answer decides. A source other
// than PodMediaService gives false without asking.
QCoro::Task<bool> MediaBrowserActions::ensureSecurityKey()
{
    QPointer<MediaBrowserActions> self(this);
    const std::shared_ptr<PodMediaService> media = std::dynamic_pointer_cast<PodMediaService>(m_browserState->models()->mediaIndex()->source());
    if (!media)
        co_return false;
    KeyManager &keys = KeyManager::of(media->session());
    QCoro::Task<bool> checking = keys.hasSecurityKey();
    if (!co_await checking) {
        if (!self)
            co_return false;
        emit securityKeyWanted();
        co_await qCoro(this, &MediaBrowserActions::keyPromptClosed);
        if (!self)
            co_return false;
        QCoro::Task<bool> again = keys.hasSecurityKey();
        if (!co_await again)
            co_return false;
    }
    QCoro::Task<> priming = media->keys().prime();
    co_await priming;
    co_return true;
}

QCoro::Task<> MediaBrowserActions::upload(QList<ImportEntry> entries)
{
    QPointer<MediaBrowserActions> self(this);
    if (m_importer || !m_browserState)
        co_return;
    // Kept apart from m_browserState, so the import reloads the browser it began with even if the
    // page is given another one.
    QPointer<MediaBrowserState> browser = m_browserState;
    QPointer<ModelSet> models = browser->models();
    try {
        QCoro::Task<bool> unlocking = ensureSecurityKey();
        if (!co_await unlocking)
            co_return;
    } catch (const QuelvioError &failure) {
        if (self)
            emit self->message(QStringLiteral("Security key needed"), failure.message());
        co_return;
    }
    // The key prompt can stay open for long, so all three are tested again before use.
    if (!self || !browser || !models)
        co_return;
    const std::shared_ptr<PodMediaService> media = std::dynamic_pointer_cast<PodMediaService>(models->mediaIndex()->source());
    if (!media)
        co_return;
    // The target folder is read after the key prompt and then fixed: browsing elsewhere during the
    // import does not redirect it. The local shared pointer keeps the importer alive if the page
    // closes.
    auto importer = std::make_shared<MediaImporter>(media, browser->currentPath());
    importer->onProgress([self](const MediaImporter::Progress &progress) {
        if (!self)
            return;
        self->m_finished = progress.finished;
        self->m_prepared = progress.prepared;
        self->m_total = progress.total;
        emit self->importChanged();
    });
    m_importer = importer;
    emit importChanged();
    QCoro::Task<ImportReport> importing = importer->run(entries);
    const ImportReport report = co_await importing;
    // Done before the page is tested, because files stored by an import that outlived its page
    // have changed the index too.
    if (!report.added.isEmpty() && models)
        models->mediaIndex()->invalidate();
    if (!self)
        co_return;
    m_importer.reset();
    // A total of zero brings importProgress() back to 0.0.
    m_finished = m_prepared = m_total = 0;
    emit importChanged();
    if (!browser)
        co_return;
    browser->requestReload(true);
    if (const std::optional<ImportMessage> closing = ImportMessages::closing(report))
        emit message(closing->title, closing->text);
}

/*
 * Runs one command of a command-line tool against a pod and returns its exit status. runPodCommand
 * hands the arguments to run, which sorts them into options and plain words, opens a session from
 * the kept login or a profile file, and picks a branch by the first word. Branches that need the
 * security key call unlock before their first pod operation; commands on the media library then go
 * through PodMediaService and PodMediaOps. Results go to standard output, and progress and
 * failures to standard error. A failure travels up as an exception and becomes a message and
 * status 1 in runPodCommand.
 */
#include "PodCommand.h"

#include "pod/grants/Grants.h"
#include "pod/grants/GroupFile.h"
#include "pod/flows/PodDeletion.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/ClientCredentialsSession.h"
#include "pod/resources/ContainerListing.h"
#include "pod/keys/KeyManager.h"
#include "pod/keys/SecurityKeyText.h"
#include "pod/errors/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"
#include "pod/flows/PodSetup.h"
#include "pod/flows/PodStructure.h"
#include "import/ImportNames.h"
#include "import/MediaImporter.h"
#include "albums/Albums.h"
#include "albums/Favourites.h"
#include "core/SignInState.h"
#include "ops/PodMediaOps.h"
#include "storage/LibraryFolders.h"
#include "storage/MediaNames.h"
#include "storage/NameRules.h"
#include "storage/NamesDocument.h"
#include "storage/PodMediaService.h"
#include "storage/PodKeys.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <cstdio>

namespace {

// Doubles as the text of the PodError thrown for a missing or malformed command. Those places trim
// it, because runPodCommand adds a line break of its own, and convert it with fromLatin1, so the
// text has to stay plain ASCII to print unchanged.
const char *usage =
    "usage: quelvio-pod [--profile FILE] [--verbose] COMMAND [ARGS]\n"
    "  init                 set a fresh pod up as Quelvio's first sign-in does (folders, keys, access lists, log)\n"
    "  write POD_PATH       store standard input, encrypted (--plain: as it is)\n"
    "  read POD_PATH        print a file, decrypted\n"
    "  ls POD_PATH          list a folder: stored name, display name, capture date\n"
    "  put LOCAL_FILE [POD_FOLDER]  store a photo or video under a new random name (default: the library's root)\n"
    "  import LOCAL_FILE_OR_FOLDER... [--to POD_FOLDER]  add photos and videos (of a folder: the ones directly in it)\n"
    "                       as the application does: free names, capture dates, renditions (default: the library's root)\n"
    "  get-media POD_PATH [LOCAL_FILE]  write a stored photo or video's bytes (default: standard output);\n"
    "                       of a folder (POD_PATH ends in \"/\"): every file below it into LOCAL_FOLDER\n"
    "  rename POD_PATH NEW_NAME  give a media file or folder a new display name\n"
    "  mv POD_PATH POD_FOLDER  move a media file or folder into another folder\n"
    "  cp POD_PATH          duplicate a media file beside itself (name_copy, name_copy_1, ...)\n"
    "  settle               finish or undo the moves a run cut short left half done\n"
    "  status POD_PATH      exist, notExist, forbidden or unknown\n"
    "  get URL              print any resource as it is stored\n"
    "  change-key           re-key the pod to QUELVIO_NEW_SECURITY_KEY\n"
    "  grant POD_PATH --modes read[,write,...] (--to WEBID | --group NAME --members W1,W2 | --public | --authenticated)\n"
    "                       give access to a file (or a folder: POD_PATH ends in \"/\")\n"
    "  revoke POD_PATH --modes ... (--to WEBID | --group NAME | --public | --authenticated)\n"
    "                       take that access back\n"
    "  acl POD_PATH         print who holds which modes: agent, agent type, modes\n"
    "  read URL             print a file of another pod shared with you, decrypted\n"
    "  rm POD_PATH...       delete files or folders (\"/\" at the end), revoking everyone's access first;\n"
    "                       in the library: names, keys, renditions, hearts and albums kept in step\n"
    "  history [FILTER]     print your permission log (entries whose resource contains FILTER)\n"
    "Without --profile, the login Quelvio keeps on this machine is used.\n"
    "The security key comes from QUELVIO_SECURITY_KEY; paths are relative to the pod root.\n";

// The length is passed explicitly, so media bytes with zeros in them are written whole. Output may
// stay in stdio's buffer until runPodCommand flushes it at the end of a successful run.
void print(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Throws instead of returning an empty key, so a caller never goes on without one. The message
// names the variable to set.
QString environmentKey(const char *name)
{
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so one
    // test covers both.
    const QByteArray key = qgetenv(name);
    if (key.isEmpty())
        throw PodError(QStringLiteral("Set %1 to the security key.").arg(QLatin1StringView(name)));
    return SecurityKeyText::fromUtf8(key);
}

// Gives the session's KeyManager the key from the environment. A command that calls this fails
// when QUELVIO_SECURITY_KEY is unset, even when the desktop login is in use; commands that need no
// key skip it.
QCoro::Task<> unlock(PodSessionPtr session)
{
    QCoro::Task<> setting = KeyManager::of(session).setSecurityKey(environmentKey("QUELVIO_SECURITY_KEY"));
    co_await setting;
}

// The words are the ones the usage text promises for the status command, so scripts may compare
// against them.
const char *statusName(ResourceStatus status)
{
    // There is no default label, so a compiler can warn when a new enumerator is not handled. The
    // unknown case and any value outside the enumeration both reach the return below.
    switch (status) {
    case ResourceStatus::exist:
        return "exist";
    case ResourceStatus::notExist:
        return "notExist";
    case ResourceStatus::forbidden:
        return "forbidden";
    case ResourceStatus::unknown:
        break;
    }
    return "unknown";
}

// The options of grant and revoke: the modes and exactly one kind of recipient.
struct GrantOptions {
    // Split at the commas of --modes and not checked here against the known mode names.
    QStringList modes;
    // Stays none until a recipient option is seen; grantOptions never returns it that way.
    RecipientType type = RecipientType::none;
    QString recipient; // WebID or group name
    // Filled for --group alone, from --members; empty for the other kinds.
    QStringList members;
};

// Throws the usage text unless there is at least one mode and exactly one kind of recipient. The
// branches of run call it before unlock, so a badly formed command fails without needing the key.
GrantOptions grantOptions(const QHash<QString, QString> &options, const QSet<QString> &flags)
{
    GrantOptions parsed;
    // Empty parts are dropped: "read,,write," gives read and write, while "," gives no modes at
    // all and is refused below.
    parsed.modes = options.value(QStringLiteral("--modes")).split(u',', Qt::SkipEmptyParts);
    // Counts the kinds named, because a later one overwrites the type set by an earlier one. With
    // --to and --public together the type would end as public_, but the count of 2 makes the check
    // below throw.
    int kinds = 0;
    if (options.contains(QStringLiteral("--to"))) {
        parsed.type = RecipientType::individual;
        parsed.recipient = options.value(QStringLiteral("--to"));
        ++kinds;
    }
    if (options.contains(QStringLiteral("--group"))) {
        parsed.type = RecipientType::group;
        parsed.recipient = options.value(QStringLiteral("--group"));
        parsed.members = options.value(QStringLiteral("--members")).split(u',', Qt::SkipEmptyParts);
        ++kinds;
    }
    if (flags.contains(QStringLiteral("--public"))) {
        parsed.type = RecipientType::public_;
        ++kinds;
    }
    if (flags.contains(QStringLiteral("--authenticated"))) {
        parsed.type = RecipientType::authUser;
        ++kinds;
    }
    // A group without --members passes this check with an empty member list, which revoke relies
    // on, since it names the group alone.
    if (parsed.modes.isEmpty() || kinds != 1)
        throw PodError(QString::fromLatin1(usage).trimmed());
    return parsed;
}

// Turns a command's path into the address the grant functions work on. A full http or https
// address passes through unchanged; otherwise a closing slash is what marks a folder, so "a/b/"
// becomes a folder address and "a/b" a file address.
QString resourceUrlOf(const QString &podPath, const QString &webId)
{
    if (podPath.startsWith(QLatin1String("http://")) || podPath.startsWith(QLatin1String("https://")))
        return podPath;
    return podPath.endsWith(u'/') ? getDirUrl(podPath, webId) : getFileUrl(podPath, webId);
}

// Prints the status before testing it, so a script finds the word on standard output in both
// cases. The exception then turns anything but success into exit status 1. The text in what
// completes the sentence "The ... ended with ...".
void requireSuccess(const char *what, SolidFunctionCallStatus status)
{
    print(statusName(status).toUtf8() + '\n');
    if (status != SolidFunctionCallStatus::success)
        throw PodError(QStringLiteral("The %1 ended with %2.").arg(QLatin1StringView(what), statusName(status)));
}

// The library folder a command stores media in (its root when none is named), made when missing.
QCoro::Task<QString> mediaFolder(std::shared_ptr<PodMediaService> media, QString folder)
{
    // An empty name stands for a folder the user did not give; put and import both pass it on as
    // it is.
    if (folder.isEmpty())
        folder = media->rootPath();
    // Trailing slashes go before the check and before the address is built, so "a/b//" and "a/b"
    // name the same folder. The stripped form is also what the caller gets back to build stored
    // paths from.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    // A refused folder has to stop here, since the next step would create it.
    if (const std::optional<QString> refused = LibraryFolders::importRefusal(folder))
        throw PodError(*refused);
    QCoro::Task<> ensuring = media->ensureFolder(media->folderUrl(folder));
    co_await ensuring;
    co_return folder;
}

// Stores the file as the import does: a new random name, its display name and date recorded first.
QCoro::Task<QString> putMedia(std::shared_ptr<PodMediaService> media, QString localPath, QString folder)
{
    // The file is read and its name checked before the first pod operation, so an unreadable file
    // or a name that is not allowed leaves the pod untouched.
    QFile input(localPath);
    if (!input.open(QIODevice::ReadOnly))
        throw PodError(QStringLiteral("%1 cannot be read: %2").arg(localPath, input.errorString()));
    const QByteArray bytes = input.readAll();
    const QString name = QFileInfo(localPath).fileName();
    if (const std::optional<QString> refused = NameRules::validateName(name, false))
        throw PodError(QStringLiteral("%1 cannot be stored: %2").arg(name, *refused));
    QCoro::Task<QString> preparing = mediaFolder(media, folder);
    folder = co_await preparing;
    // The stored path has to be chosen before the name is recorded, as the record is made under
    // that path. The folder used here is the cleaned one from mediaFolder, not the one the user
    // typed.
    QCoro::Task<QString> choosing = media->newStoredPath(folder, name);
    const QString path = co_await choosing;
    // The date recorded is the local file's modification time.
    QCoro::Task<> naming = media->names().set(path, name, QFileInfo(localPath).lastModified());
    co_await naming;
    QCoro::Task<> writing = media->writeMedia(path, bytes, name);
    co_await writing;
    co_return path;
}

// Files named are imported whatever they are; of a folder only the photos and videos directly in it.
QList<ImportEntry> importEntries(const QStringList &localPaths)
{
    // One missing path throws for the whole list, so nothing is imported when an argument is
    // mistyped. Given a file x.bin and a folder holding b.jpg, a.jpg and a subfolder, the result
    // is x.bin, then a.jpg and b.jpg if isSupported accepts them; the subfolder is not entered.
    QList<ImportEntry> entries;
    for (const QString &localPath : localPaths) {
        const QFileInfo info(localPath);
        if (!info.exists())
            throw PodError(QStringLiteral("%1 does not exist.").arg(localPath));
        if (!info.isDir()) {
            entries.append({info.fileName(), info.absoluteFilePath()});
            continue;
        }
        // QDir::Name sorts the files by name, which keeps the import order the same from run to
        // run. Hidden files are left out because QDir::Hidden is not asked for.
        const QFileInfoList inside = QDir(localPath).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &file : inside) {
            if (ImportNames::isSupported(file.fileName()))
                entries.append({file.fileName(), file.absoluteFilePath()});
        }
    }
    return entries;
}

// Prints the stored path of each file added; the renamings, the files already there, the files
// added without a picture and the failures to standard error; fails when any file was not added.
QCoro::Task<> importMedia(std::shared_ptr<PodMediaService> media, QStringList localPaths, QString folder)
{
    // The local paths are resolved before mediaFolder runs, so a wrong path fails before a folder
    // is made in the pod.
    const QList<ImportEntry> entries = importEntries(localPaths);
    QCoro::Task<QString> preparing = mediaFolder(media, folder);
    MediaImporter importer(media, co_await preparing);
    // The carriage return makes each report overwrite the one before it on the same line; the line
    // break printed after the run ends that line, so the messages below start on a fresh one.
    importer.onProgress([](const MediaImporter::Progress &progress) {
        std::fprintf(stderr, "\rImporting: %d of %d done", progress.finished, progress.total);
        std::fflush(stderr);
    });
    QCoro::Task<ImportReport> importing = importer.run(entries);
    const ImportReport report = co_await importing;
    std::fprintf(stderr, "\n");
    for (const QString &path : report.added)
        print(path.toUtf8() + '\n');
    for (const auto &[name, given] : report.renamings)
        std::fprintf(stderr, "%s\n", qPrintable(name + QStringLiteral("  →  ") + given));
    for (const QString &name : report.alreadyThere)
        std::fprintf(stderr, "%s\n", qPrintable(name + QStringLiteral(": already in the folder")));
    for (const auto &[name, reason] : report.unreadable)
        std::fprintf(stderr, "%s\n", qPrintable(name + QStringLiteral(": added without a picture, as ") + reason));
    for (const auto &[name, reason] : report.failures)
        std::fprintf(stderr, "%s\n", qPrintable(name + QStringLiteral(": ") + reason));
    // Thrown last, after every list is printed, so the paths of the files that were added reach
    // standard output even when others failed. Files already in the folder and files without a
    // picture do not count as failures.
    if (!report.failures.isEmpty())
        throw PodError(QStringLiteral("%1 of %2 files were not added.").arg(report.failures.size()).arg(entries.size()));
}

// Builds the item from the path alone instead of listing its folder as mediaItemAt does. The
// display name is therefore just the stored name, which is enough for reading the bytes.
QCoro::Task<QByteArray> getMedia(std::shared_ptr<PodMediaService> media, QString path)
{
    MediaItem::Fields fields;
    fields.path = path;
    // The part after the last slash: "a/b/c.jpg" gives "c.jpg". The stored name also decides
    // whether the bytes are treated as encrypted.
    fields.storedName = path.section(u'/', -1);
    fields.name = fields.storedName;
    fields.url = getFileUrl(path, media->session()->webId());
    fields.encrypted = MediaItem::isEncryptedStoredName(fields.storedName);
    QCoro::Task<QByteArray> reading = media->readBytes(MediaItem(std::move(fields)));
    co_return co_await reading;
}

// The item at the path as its folder lists it, with its display name.
QCoro::Task<MediaItem> mediaItemAt(std::shared_ptr<PodMediaService> media, QString path)
{
    // Listed paths are compared as plain strings below, so a folder given as "a/b/" must first
    // become "a/b". Its parent "a" is then the folder to list.
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString folder = path.section(u'/', 0, -2);
    QCoro::Task<QList<MediaItem>> listing = media->listFolder(folder);
    // Takes the item from the listing because that brings its display name and whether it is a
    // folder, which rename, cp and the name check depend on.
    for (const MediaItem &item : co_await listing) {
        if (item.path() == path)
            co_return item;
    }
    throw PodError(QStringLiteral("%1 is not in the library.").arg(path));
}

// Strips closing slashes so that "a/b/" and "a/b" reach moveInto as the same folder. Unlike
// mediaFolder, it neither falls back to the library's root nor creates anything.
QString libraryFolder(QString folder)
{
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The media commands, on the same operations as the application, hearts and albums included.
QCoro::Task<> runMediaCommand(PodSessionPtr session, QString command, QStringList words)
{
    // One service is shared by the hearts, the albums and the operations, so all of them work on
    // the same session. The session must be unlocked by the caller first.
    auto media = PodMediaService::create(session);
    // The hearts and albums are the signed-in user's, read and written like the application's.
    SignInState::instance().setSignedIn(true);
    Favourites favourites;
    Albums albums;
    favourites.setStorage(media);
    albums.setStorage(media);
    // The followers hold the addresses of the two local objects above, so those are declared
    // before ops and outlive it.
    PodMediaOps ops(media, MediaFollowers::of(&favourites, &albums));
    if (command == u"rename" && words.size() == 2) {
        QCoro::Task<MediaItem> finding = mediaItemAt(media, words[0]);
        const MediaItem item = co_await finding;
        // A file's current name is passed along as a third argument, while a folder has none to
        // pass. The check comes before ops.rename so that a refused name changes nothing.
        if (const std::optional<QString> refused = NameRules::validateName(words[1], item.isFolder(), item.isFolder() ? std::nullopt : std::optional(item.name())))
            throw PodError(*refused);
        QCoro::Task<QMap<QString, QString>> renaming = ops.rename(item, words[1]);
        const QMap<QString, QString> moves = co_await renaming;
        // The map leads from old paths to new ones. When the item's path is not in it, the second
        // argument makes the old path the one printed, so there is always a usable path on
        // standard output.
        print((moves.value(item.path(), item.path()) + u'\n').toUtf8());
    } else if (command == u"mv" && words.size() == 2) {
        QCoro::Task<MediaItem> finding = mediaItemAt(media, words[0]);
        const MediaItem item = co_await finding;
        QStringList failures;
        QCoro::Task<QMap<QString, QString>> moving = ops.moveInto(item, libraryFolder(words[1]), &failures);
        print(((co_await moving).value(item.path()) + u'\n').toUtf8());
        for (const QString &failure : std::as_const(failures))
            std::fprintf(stderr, "%s\n", qPrintable(failure));
    } else if (command == u"cp" && words.size() == 1) {
        QCoro::Task<MediaItem> finding = mediaItemAt(media, words[0]);
        const MediaItem item = co_await finding;
        if (item.isFolder())
            throw PodError(QStringLiteral("Only files are duplicated."));
        // duplicateAll takes a list and returns a map from each original to its copy, so the
        // copy's path is looked up under the original's.
        QCoro::Task<QMap<QString, QString>> copying = ops.duplicateAll({item});
        print(((co_await copying).value(item.path()) + u'\n').toUtf8());
    } else if (command == u"rm" && !words.isEmpty()) {
        // Grouped by folder, as the application deletes a selection.
        QMap<QString, QList<MediaItem>> byFolder;
        // All paths are looked up before the first deletion, so a path that is not in the library
        // throws while everything is still in place. For a/1, b/2 and a/3 the groups become a with
        // 1 and 3, and b with 2.
        for (const QString &path : std::as_const(words)) {
            QCoro::Task<MediaItem> finding = mediaItemAt(media, path);
            const MediaItem item = co_await finding;
            byFolder[item.parentPath()].append(item);
        }
        int failed = 0;
        for (auto group = byFolder.cbegin(); group != byFolder.cend(); ++group) {
            // Failures reported in a result are printed and counted without stopping the loop, so
            // the remaining folders still get their turn.
            QCoro::Task<BatchDeleteResult> deleting = ops.deleteAll(group.key(), group.value());
            const BatchDeleteResult result = co_await deleting;
            for (const auto &[name, failure] : result.failures()) {
                std::fprintf(stderr, "%s\n", qPrintable(name + QStringLiteral(": ") + failure));
                ++failed;
            }
        }
        if (failed > 0)
            throw PodError(QStringLiteral("%1 of %2 items were not deleted.").arg(failed).arg(words.size()));
    } else if (command == u"get-media" && words.size() == 2) {
        QCoro::Task<MediaItem> finding = mediaItemAt(media, words[0]);
        const MediaItem folder = co_await finding;
        QCoro::Task<QStringList> saving = ops.downloadFolder(folder, words[1]);
        for (const QString &written : co_await saving)
            print((written + u'\n').toUtf8());
    } else if (command == u"settle") {
        QCoro::Task<int> settling = ops.moves().settle();
        // settle returns how many moves are still open; zero ends the command quietly, and any
        // other number makes it fail so that a script knows to run it again.
        if (const int left = co_await settling)
            throw PodError(QStringLiteral("%1 moves could not be settled yet.").arg(left));
    } else {
        throw PodError(QString::fromLatin1(usage).trimmed());
    }
}

// Parses the arguments, opens the session and carries out one command. The branches are tried in
// order and several share a command word, so their order matters: the folder form of get-media
// stands before the single-file form, and rm inside the library before rm of any other file.
QCoro::Task<> run(QStringList arguments)
{
    // Options that take the next argument as their value. An option added here is collected into
    // options without further parsing code.
    static const QSet<QString> valued{QStringLiteral("--modes"), QStringLiteral("--to"), QStringLiteral("--group"),
                                      QStringLiteral("--members")};
    QString profilePath;
    bool plain = false;
    QStringList words;
    QHash<QString, QString> options;
    QSet<QString> flags;
    // Options may stand before or after the command. "grant a/b --modes read,write --public" gives
    // the words grant and a/b, the option --modes with "read,write", and the flag --public. A
    // repeated valued option keeps its last value, and anything not recognised becomes a word.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--profile" && i + 1 < arguments.size())
            profilePath = arguments[++i];
        else if (arguments[i] == u"--plain")
            plain = true;
        else if (valued.contains(arguments[i]) && i + 1 < arguments.size()) {
            options.insert(arguments[i], arguments[i + 1]);
            ++i;
        }
        else if (arguments[i] == u"--public" || arguments[i] == u"--authenticated")
            flags.insert(arguments[i]);
        else
            words.append(arguments[i]);
    }
    if (words.isEmpty())
        throw PodError(QString::fromLatin1(usage).trimmed());
    setAppDirName();
    AuthDataManager auth;
    PodSessionPtr session;
    // An empty profile path selects the desktop login. The session may be fetched from auth only
    // after loadAuthData has restored a login.
    if (profilePath.isEmpty()) {
        QCoro::Task<std::optional<SolidAuthData>> restoring = auth.loadAuthData();
        if (!co_await restoring)
            throw NotLoggedInException(QStringLiteral("Nobody is signed in on this machine: sign in with Quelvio, or give --profile FILE."));
        session = auth.session();
    } else {
        QFile profileFile(profilePath);
        if (!profileFile.open(QIODevice::ReadOnly))
            throw PodError(QStringLiteral("The profile %1 cannot be read: %2").arg(profilePath, profileFile.errorString()));
        QCoro::Task<std::shared_ptr<ClientCredentialsSession>> signingIn =
            ClientCredentialsSession::signIn(ClientCredentialsSession::readProfile(profileFile.readAll()));
        session = auth.saveAuthData(co_await signingIn);
    }
    // A script with credentials of its own takes its key from the environment alone; signed in as
    // the desktop user it may read the key the desktop keeps, but never changes it.
    KeyManager::of(session).setStoredKeyUse(profilePath.isEmpty() ? KeyManager::StoredKeyUse::readOnly
                                                                   : KeyManager::StoredKeyUse::none);
    const QString webId = session->webId();

    // From here on words holds just the command's arguments, so words.size() in the branches does
    // not count the command itself.
    const QString command = words.takeFirst();
    // Empty when the command has no argument, which the conditions below use to fall through to
    // the usage text.
    const QString argument = words.value(0);
    if (command == u"init") {
        // The test finds which folders and files the pod lacks, and initPod is given those lists
        // along with the key. The key is read from the environment directly, without unlock, and a
        // missing one throws before initPod starts.
        QCoro::Task<StructureTestResult> testing = PodStructure::testSignedInPod(session);
        const StructureTestResult missing = co_await testing;
        QCoro::Task<> settingUp = PodSetup::initPod(session, environmentKey("QUELVIO_SECURITY_KEY"), missing.folders, missing.files,
                                                    PodStructure::isPodUpdateMode(missing));
        co_await settingUp;
    } else if (command == u"put" && !argument.isEmpty()) {
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        // words.value(1) is empty when no folder is given, which mediaFolder turns into the
        // library's root.
        QCoro::Task<QString> putting = putMedia(PodMediaService::create(session), argument, words.value(1));
        print((co_await putting).toUtf8() + '\n');
    } else if (command == u"import" && !argument.isEmpty()) {
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        QCoro::Task<> importing = importMedia(PodMediaService::create(session), words, options.value(QStringLiteral("--to")));
        co_await importing;
    } else if (command == u"get-media" && argument.endsWith(u'/') && words.size() == 2) {
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        QCoro::Task<> running = runMediaCommand(session, command, words);
        co_await running;
    } else if ((command == u"rename" || command == u"mv" || command == u"cp" || command == u"settle" ||
                (command == u"rm" && argument.startsWith(getDataDirPath() + u'/')))
               && (command == u"settle" || !argument.isEmpty())) {
        // Of the commands here, settle alone works without an argument. An rm gets here when its
        // first path lies under the data folder. runMediaCommand checks the number of words itself
        // and throws the usage text when it does not fit.
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        QCoro::Task<> running = runMediaCommand(session, command, words);
        co_await running;
    } else if (command == u"get-media" && !argument.isEmpty()) {
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        QCoro::Task<QByteArray> reading = getMedia(PodMediaService::create(session), argument);
        const QByteArray bytes = co_await reading;
        if (words.size() < 2) {
            print(bytes);
        } else {
            // QSaveFile writes to a temporary file and replaces the target on commit. The chained
            // test commits only after all bytes are written, so a failed write leaves an existing
            // file as it was.
            QSaveFile output(words[1]);
            if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit())
                throw PodError(QStringLiteral("%1 cannot be written: %2").arg(words[1], output.errorString()));
        }
    } else if (command == u"write" && !argument.isEmpty()) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw PodError(QStringLiteral("Standard input cannot be read."));
        // The content is handled as UTF-8 text, not as raw bytes as in put.
        const QString content = QString::fromUtf8(input.readAll());
        // With --plain nothing is encrypted, so no key is asked for and the variable may be unset.
        if (!plain) {
            QCoro::Task<> unlocking = unlock(session);
            co_await unlocking;
        }
        QCoro::Task<> writing = PodFiles::writePod(session, argument, content,
                                                   {.encrypted = !plain, .overwrite = true, .pathType = PathType::relativeToPod});
        co_await writing;
    } else if (command == u"read" && !argument.isEmpty()) {
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        // A full address reads from another pod; anything else is taken relative to the root of
        // the user's own.
        const bool isUrl = argument.startsWith(QLatin1String("http://")) || argument.startsWith(QLatin1String("https://"));
        QCoro::Task<QString> reading = PodFiles::readPod(session, argument, isUrl ? PathType::absoluteUrl : PathType::relativeToPod);
        print((co_await reading).toUtf8());
    } else if (command == u"grant" && !argument.isEmpty()) {
        const GrantOptions parsed = grantOptions(options, flags);
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        // An individual becomes a list of one. For a group the members are passed, and the group's
        // name goes separately below. For --public and --authenticated the member list is empty,
        // which is right because the type says it all.
        const QStringList recipients = parsed.type == RecipientType::individual ? QStringList{parsed.recipient} : parsed.members;
        QCoro::Task<SolidFunctionCallStatus> granting =
            Grants::grantPermission(session, resourceUrlOf(argument, webId), webId, parsed.type == RecipientType::group ? parsed.recipient : QString(),
                                    webId, parsed.modes, parsed.type, recipients, !argument.endsWith(u'/'));
        const SolidFunctionCallStatus status = co_await granting;
        requireSuccess("grant", status);
    } else if (command == u"revoke" && !argument.isEmpty()) {
        const GrantOptions parsed = grantOptions(options, flags);
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        QString recipient = parsed.recipient;
        // A group is given to revokePermission by its file name, so a bare group name is converted
        // first. One that already ends in ".ttl" is taken to be a file name and kept.
        if (parsed.type == RecipientType::group && !recipient.endsWith(QLatin1String(".ttl")))
            recipient = GroupFile::fileName(recipient);
        QCoro::Task<SolidFunctionCallStatus> revoking = Grants::revokePermission(session,
            resourceUrlOf(argument, webId), webId, webId, parsed.modes, recipient, parsed.type, !argument.endsWith(u'/'), true);
        const SolidFunctionCallStatus status = co_await revoking;
        requireSuccess("revocation", status);
    } else if (command == u"acl" && !argument.isEmpty()) {
        // Reading the access list goes without unlock, so this works without the security key.
        QCoro::Task<PermissionMap> reading = Grants::readPermission(session, resourceUrlOf(argument, webId), !argument.endsWith(u'/'), false, true);
        const PermissionMap map = co_await reading;
        for (const auto &[agent, held] : map)
            print((agent + u'\t' + held.agentType + u'\t' + held.permissions.join(u',') + u'\n').toUtf8());
    } else if (command == u"rm" && !argument.isEmpty() && !argument.endsWith(u'/')) {
        QCoro::Task<> unlocking = unlock(session);
        co_await unlocking;
        QCoro::Task<> deleting = PodDeletion::deleteFile(session, resourceUrlOf(argument, webId));
        co_await deleting;
    } else if (command == u"history") {
        // Without a filter the argument is empty, which is allowed here, unlike in most branches.
        QCoro::Task<QList<PermissionLogEntry>> reading = Grants::sharedResourcesHistory(session, argument);
        const QList<PermissionLogEntry> entries = co_await reading;
        for (const PermissionLogEntry &entry : entries)
            print(QStringList{entry.time, entry.type, entry.url, entry.owner, entry.granter, entry.recipient, entry.modes}
                      .join(u'\t')
                      .toUtf8()
                  + '\n');
    } else if (command == u"ls") {
        // Display names need the key; without one the stored names still list.
        if (!qEnvironmentVariableIsEmpty("QUELVIO_SECURITY_KEY")) {
            // Unlocking depends on the variable because unlock throws when it is empty, and that
            // would end the listing.
            QCoro::Task<> unlocking = unlock(session);
            co_await unlocking;
        }
        QCoro::Task<QList<MediaItem>> listing = PodMediaService::create(session)->listFolder(argument.endsWith(u'/') ? argument.chopped(1) : argument);
        for (const MediaItem &item : co_await listing) {
            // Folders get a closing slash in both name columns, the same mark the other commands
            // use to tell folders from files.
            const QString suffix = item.isFolder() ? QStringLiteral("/") : QString();
            // Without a capture date the third column is empty but its tab is still printed, so
            // each line keeps three columns.
            const QString taken = item.taken() ? NamesDocument::dateText(*item.taken()) : QString();
            print((QStringList{item.storedName() + suffix, item.name() + suffix, taken}.join(u'\t') + u'\n').toUtf8());
        }
    } else if (command == u"status" && !argument.isEmpty()) {
        const bool isFile = !argument.endsWith(u'/');
        const QString url = isFile ? getFileUrl(argument, webId) : getDirUrl(argument, webId);
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(session, url, isFile, true);
        print(QByteArray(statusName(co_await checking)) + '\n');
    } else if (command == u"get" && !argument.isEmpty()) {
        QCoro::Task<QByteArray> getting = PodResources::getResource(session, argument);
        print(co_await getting);
    } else if (command == u"change-key") {
        // Both keys come from the environment, and a missing one throws before the change begins.
        // The current key is passed in directly, so unlock is not called first.
        QCoro::Task<> changing = KeyManager::of(session).changeSecurityKey(environmentKey("QUELVIO_SECURITY_KEY"),
                                                                          environmentKey("QUELVIO_NEW_SECURITY_KEY"));
        co_await changing;
    } else {
        throw PodError(QString::fromLatin1(usage).trimmed());
    }
}

} // namespace

// Turns the outcome into an exit status: 0 on success, 1 with the message on standard error for a
// QuelvioError. Exceptions of other types are not caught here and pass to whoever awaits the task.
QCoro::Task<int> runPodCommand(QStringList arguments)
{
    try {
        QCoro::Task<> running = run(std::move(arguments));
        co_await running;
        // Pushes out what print has left in the buffer before success is reported.
        std::fflush(stdout);
        co_return 0;
    } catch (const QuelvioError &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.text()));
        co_return 1;
    }
}

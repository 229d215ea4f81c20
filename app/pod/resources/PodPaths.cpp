/*
 * Converts between paths inside a pod, full URLs and WebIDs, and knows which of the application's
 * own files are protected. Paths and URLs pass through canonicalSegment, which decodes, checks and
 * re-encodes one segment, so different spellings of a name end up equal and dot segments are
 * refused. The application folder's name is shared state behind a mutex and feeds the fixed paths
 * and the protected set. Functions ending in "Locked" expect the caller to hold that mutex; it is
 * not recursive, so they must not call appDirName or inAppDir.
 */
#include "pod/resources/PodPaths.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <mutex>
#include <optional>

namespace {

// Besides the unreserved characters, what encodeURIComponent leaves as it is.
const QByteArray keptInSegments = QByteArrayLiteral("!*'()");

// The mutex guards all the other fields. The protected set and list are a cache, valid while
// protectedFor equals appDir.
struct PathState {
    std::mutex mutex;
    QString appDir;
    QString protectedFor; // the appDir the protected set was built for
    QSet<QString> protectedSet; // lower case
    QStringList protectedList;
};

PathState &state()
{
    // Built on first use, which C++ makes thread-safe, so it is ready even for callers that run
    // during static initialization.
    static PathState s;
    return s;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes "%" and two hex digits; a "%" without them makes the text ambiguous (QUrl would then
// encode every "%" again, Qt's own decoder makes a byte of any two characters), so it gives
// nothing.
std::optional<QByteArray> percentDecoded(const QByteArray &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '%') {
            bytes.append(text.at(i));
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end gives -1 and so no result. For
        // "%2F" the digits are 2 and 15, and 2 * 16 + 15 is 47, the code of "/".
        const int high = i + 2 < text.size() ? hexValue(text.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(text.at(i + 2)) : -1;
        if (low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return bytes;
}

// The segment re-encoded, or an empty text when it is empty, ".", "..", hides a separator or
// holds a stray "%".
QString canonicalSegment(const QString &segment)
{
    // Checking comes after decoding, so "%2e%2e" is caught like "..", and "%2F" like a real
    // separator.
    const std::optional<QByteArray> bytes = percentDecoded(segment.toUtf8());
    if (!bytes || bytes->isEmpty() || *bytes == "." || *bytes == ".." || bytes->contains('/') || bytes->contains('\\')
        || bytes->contains('\0'))
        return {};
    // Equal bytes get one spelling: "a%7eb" and "a~b" both give "a~b", and "a b" gives "a%20b".
    // Decoding happens once, so "%2520" stays "%2520" and a second pass changes nothing.
    return QString::fromLatin1(bytes->toPercentEncoding(keptInSegments));
}

[[noreturn]] void refusePath(const QString &path)
{
    throw InvalidPathException(QStringLiteral("The pod path \"") + path
                               + QStringLiteral("\" has an empty, \".\" or \"..\" segment, an encoded separator or a stray \"%\"."));
}

// A name passes when encoding leaves it unchanged: "my_app" does, "my app" and "a/b" do not. It
// can then stand in paths and comparisons without any conversion.
bool isPlainSegment(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && name.toUtf8().toPercentEncoding(keptInSegments) == name.toUtf8();
}

QString validatedAppDir(const QString &name)
{
    if (!isPlainSegment(name))
        throw InvalidPathException(QStringLiteral("The application folder name \"") + name
                                   + QStringLiteral("\" cannot be used in a pod path."));
    return name;
}

// Fills in the default name on first need. If that name is refused, the field stays empty and the
// next call tries again.
QString appDirLocked(PathState &s)
{
    if (s.appDir.isEmpty())
        s.appDir = validatedAppDir(canonicalAppName());
    return s.appDir;
}

// Takes the mutex through appDirName, so it must not be called while the mutex is held.
QString inAppDir(const QString &relative)
{
    return appDirName() + QLatin1Char('/') + relative;
}

// Scheme, host and any port other than the scheme's default; user information is dropped.
QString originOf(const QUrl &url)
{
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort)
        origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded);
}

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}

// The path segments of an absolute http(s) URL as written, without the leading empty one. QUrl
// only checks the URL: it re-encodes paths it finds badly encoded.
QStringList urlSegments(const QString &text, QUrl::ParsingMode mode)
{
    if (!isWebUrl(QUrl(text, mode)))
        throw InvalidPathException(QStringLiteral("\"") + text + QStringLiteral("\" is not a pod URL."));
    // From here on the raw text is cut by hand, which keeps escapes such as "%2F" visible to
    // canonicalSegment.
    const qsizetype authority = text.indexOf(QLatin1String("://")) + 3;
    qsizetype start = authority;
    while (start < text.size() && !QStringView(u"/?#").contains(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < text.size() && !QStringView(u"?#").contains(text.at(end)))
        ++end;
    QStringList segments = text.mid(start, end - start).split(QLatin1Char('/'));
    segments.removeFirst();
    return segments;
}

// File names relative to the application folder, used by the path getters and by the protected
// list alike. defaultFolderFiles spells some of them out again, so a renamed file has to be
// changed there too.
const char *const encKeyFile = "encryption/enc-keys.ttl";
const char *const indKeyFile = "encryption/ind-keys.ttl";
const char *const pubKeyFile = "sharing/public-key.ttl";
const char *const pubIndKeyFile = "sharing/public-ind-keys.ttl";
const char *const authUserIndKeyFile = "sharing/auth-user-ind-keys.ttl";
const char *const sharedKeyFile = "shared/shared-keys.ttl";
const char *const permLogFile = "logs/permissions-log.ttl";

QStringList foldersIn(const QString &app)
{
    // The application folder comes before its subfolders, so creating them in this order finds
    // each parent in place.
    QStringList folders{app};
    for (const char *folder : {"sharing", "shared", "data", "encryption", "logs", "notifications", "profile"})
        folders.append(app + QLatin1Char('/') + QLatin1String(folder));
    return folders;
}

// Gets the folder name as an argument because it runs with the mutex held. Seven files with their
// ACLs and the ACLs of eight folders make 22 paths.
QStringList protectedPathsIn(const QString &app)
{
    QStringList paths;
    for (const char *file : {encKeyFile, indKeyFile, pubKeyFile, pubIndKeyFile, authUserIndKeyFile, sharedKeyFile, permLogFile}) {
        const QString path = app + QLatin1Char('/') + QLatin1String(file);
        paths << path << path + QStringLiteral(".acl");
    }
    for (const QString &folder : foldersIn(app))
        paths << folder + QStringLiteral("/.acl");
    // isFileProtected looks up paths in canonical form, so the entries need the same form to be
    // found.
    for (QString &path : paths)
        path = canonicalPodPath(path);
    return paths;
}

// The protected set (lower case, for look-ups) and list, rebuilt when the folder name changed.
std::pair<const QSet<QString> &, const QStringList &> protectedLocked(PathState &s)
{
    const QString app = appDirLocked(s);
    // setAppDirName changes just the name; the stale cache is noticed here at the next look-up.
    if (s.protectedFor != app) {
        s.protectedList = protectedPathsIn(app);
        s.protectedSet.clear();
        for (const QString &path : std::as_const(s.protectedList))
            s.protectedSet.insert(path.toLower());
        // Set last, so a rebuild that throws is not taken for a finished one.
        s.protectedFor = app;
    }
    // These are references into the shared state: callers must copy or search them before
    // releasing the mutex.
    return {s.protectedSet, s.protectedList};
}

} // namespace

void setAppDirName(const QString &name)
{
    // The name is checked before the state is touched, so a refused one leaves the current folder
    // in force. An empty name selects the default.
    const QString chosen = validatedAppDir(name.isEmpty() ? canonicalAppName() : name);
    PathState &s = state();
    const std::lock_guard lock(s.mutex);
    s.appDir = chosen;
}

QString appDirName()
{
    PathState &s = state();
    const std::lock_guard lock(s.mutex);
    return appDirLocked(s);
}

QString canonicalAppName()
{
    // simplified trims the ends and joins runs of white space, so "My  Pod App" becomes
    // "my_pod_app".
    return QCoreApplication::applicationName().simplified().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

QStringList appFolderPaths()
{
    return foldersIn(appDirName());
}

QList<std::pair<QString, QStringList>> defaultFolderFiles()
{
    return {
        {inAppDir(QStringLiteral("sharing")), {QStringLiteral("public-key.ttl"), QStringLiteral("public-key.ttl.acl")}},
        {inAppDir(QStringLiteral("logs")), {QStringLiteral("permissions-log.ttl"), QStringLiteral("permissions-log.ttl.acl")}},
        {inAppDir(QStringLiteral("shared")), {QStringLiteral(".acl")}},
        {inAppDir(QStringLiteral("encryption")), {QStringLiteral("enc-keys.ttl"), QStringLiteral("ind-keys.ttl")}},
        {inAppDir(QStringLiteral("notifications")), {QStringLiteral(".acl")}},
        {inAppDir(QStringLiteral("profile")), {QStringLiteral(".acl")}},
    };
}

// These getters ask for the folder name on each call. A path kept from before setAppDirName still
// points into the old folder.
QString getDataDirPath() { return inAppDir(QStringLiteral("data")); }
QString getEncDirPath() { return inAppDir(QStringLiteral("encryption")); }
QString getSharedDirPath() { return inAppDir(QStringLiteral("shared")); }
QString getEncKeyPath() { return inAppDir(QLatin1String(encKeyFile)); }
QString getIndKeyPath() { return inAppDir(QLatin1String(indKeyFile)); }
QString getPubKeyPath() { return inAppDir(QLatin1String(pubKeyFile)); }
QString getPubIndKeyPath() { return inAppDir(QLatin1String(pubIndKeyFile)); }
QString getAuthUserIndKeyPath() { return inAppDir(QLatin1String(authUserIndKeyFile)); }
QString getSharedKeyFilePath() { return inAppDir(QLatin1String(sharedKeyFile)); }
QString getPermLogFilePath() { return inAppDir(QLatin1String(permLogFile)); }

QString canonicalPodPath(const QString &path)
{
    // The empty path stands for the pod's root and is the one case where an empty segment is
    // accepted.
    if (path.isEmpty())
        return {};
    QStringList segments = path.split(QLatin1Char('/'));
    // A trailing "/" splits off one empty last segment, which is set aside and put back at the
    // end. Further empty ones are refused, so "/a", "a//b" and "/" throw.
    const bool container = segments.size() > 1 && segments.last().isEmpty();
    if (container)
        segments.removeLast();
    for (QString &segment : segments) {
        segment = canonicalSegment(segment);
        if (segment.isEmpty())
            refusePath(path);
    }
    return segments.join(QLatin1Char('/')) + (container ? QStringLiteral("/") : QString());
}

QString getPodRoot(const QString &webId)
{
    QStringList segments;
    try {
        segments = urlSegments(webId, QUrl::StrictMode);
    } catch (const InvalidPathException &) {
        throw PodError(QStringLiteral("WebID is null"));
    }
    const QString pod = segments.size() >= 2 ? canonicalSegment(segments.first()) : QString();
    if (pod.isEmpty())
        throw PodError(QStringLiteral("Invalide WebID (") + webId + QLatin1Char(')'));
    return originOf(QUrl(webId)) + QLatin1Char('/') + pod + QLatin1Char('/');
}

QString getFileUrl(const QString &path, const QString &webId)
{
    // An empty path gives the pod's root itself.
    return getPodRoot(webId) + canonicalPodPath(path);
}

QString getDirUrl(const QString &path, const QString &webId)
{
    const QString url = getFileUrl(path, webId);
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

QString generateResourceUrlFromPath(PathType pathType, const QString &path, bool isFile, const QString &webId)
{
    QString anchored;
    switch (pathType) {
    case PathType::absoluteUrl:
        // A full URL is returned as given, without any check; webId and isFile have no effect on
        // it.
        return path;
    case PathType::relativeToData:
        anchored = getDataDirPath() + QLatin1Char('/') + path;
        break;
    case PathType::relativeToApp:
        anchored = appDirName() + QLatin1Char('/') + path;
        break;
    case PathType::relativeToPod:
        anchored = path;
        break;
    }
    // With the folder "app", "a/b.ttl" relative to the data folder becomes "app/data/a/b.ttl"
    // under the pod's root. A path starting with "/" would double the slash and is refused.
    return isFile ? getFileUrl(anchored, webId) : getDirUrl(anchored, webId);
}

QString extractResourcePathFromUrl(const QString &url, bool isFile)
{
    QStringList segments = urlSegments(url, QUrl::TolerantMode);
    if (segments.isEmpty() || (segments.size() == 1 && segments.first().isEmpty()))
        return {};
    // The pod's own segment is checked and then dropped, so the result is relative to whichever
    // pod the URL names.
    if (canonicalSegment(segments.takeFirst()).isEmpty())
        refusePath(url);
    QString path = canonicalPodPath(segments.join(QLatin1Char('/')));
    // The root stays empty even for a folder, since a lone "/" would be refused by
    // canonicalPodPath.
    if (!isFile && !path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString generateWebIdFromResourceUrl(const QString &url)
{
    const QStringList segments = urlSegments(url, QUrl::TolerantMode);
    const QString pod = segments.isEmpty() ? QString() : canonicalSegment(segments.first());
    if (pod.isEmpty())
        throw InvalidPathException(QStringLiteral("\"") + url + QStringLiteral("\" names no pod."));
    // Derived from the URL by the fixed place of the profile document; nothing is requested from
    // the server.
    return originOf(QUrl(url)) + QLatin1Char('/') + pod + QStringLiteral("/profile/card#me");
}

QString normalizeFilePath(const QString &path)
{
    QString normalized = path;
    // Works on the text alone: escapes and dot segments stay, and are dealt with when the path
    // goes through canonicalPodPath.
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString data = getDataDirPath();
    if (normalized.isEmpty() || normalized == data)
        return data;
    // The slash in the test keeps "app/data2/x" from passing as a path inside "app/data"; it is
    // placed below the data folder like any other. A path already inside is not prefixed twice.
    if (normalized.startsWith(data + QLatin1Char('/')))
        return normalized;
    return data + QLatin1Char('/') + normalized;
}

QString getResAclFile(const QString &url, bool isFile)
{
    // An ACL is its own ACL file, so applying this function twice changes nothing.
    if (url.endsWith(QLatin1String(".acl")))
        return url;
    // "a.ttl" gives "a.ttl.acl" beside the file and "data/" gives "data/.acl" inside the folder; a
    // folder without its slash gets one below.
    if (isFile || url.endsWith(QLatin1Char('/')))
        return url + QStringLiteral(".acl");
    return url + QStringLiteral("/.acl");
}

QStringList protectedFilePaths()
{
    PathState &s = state();
    const std::lock_guard lock(s.mutex);
    // The list is copied while the mutex is still held, so the caller's copy is unaffected by a
    // later rebuild.
    return protectedLocked(s).second;
}

bool isFileProtected(const QString &url)
{
    QString path;
    try {
        // Both sides of the look-up are in lower case, so a different capitalization of a key
        // file's name is still recognised.
        path = extractResourcePathFromUrl(url).toLower();
    } catch (const InvalidPathException &error) {
        QUELVIO_LOG << "Treating " << url << " as protected: " << error.message();
        // A URL whose path cannot be determined counts as protected, so a malformed spelling does
        // not get past the check.
        return true;
    }
    PathState &s = state();
    const std::lock_guard lock(s.mutex);
    return protectedLocked(s).first.contains(path);
}

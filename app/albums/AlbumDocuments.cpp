/*
 * Turns album names and sets of paths into JSON text and back, and judges which file names and
 * paths the albums work with. Both encoders share sortedArray and written, so the same input gives
 * the same text each time. Both path decoders share decodePaths, which answers text it cannot use
 * with an empty set instead of an exception. The decoders only take strings out; memberPaths
 * decides separately which of them may be members, so a caller has to apply it to what it decoded.
 * Nothing here keeps state between calls.
 */
#include "albums/AlbumDocuments.h"

#include "library/MediaKind.h"
#include "pod/resources/PodPaths.h"
#include "storage/FolderListing.h"
#include "storage/RandomNames.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace AlbumDocuments {
namespace {

using Json = nlohmann::ordered_json;

const QString albumsPrefix = QStringLiteral("albums/");
const QString jsonSuffix = QStringLiteral(".json");

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A QSet has no order to rely on, so the sort is what keeps the text of an unchanged set
// unchanged.
Json sortedArray(const QSet<QString> &paths)
{
    QStringList sorted(paths.cbegin(), paths.cend());
    std::sort(sorted.begin(), sorted.end());
    Json array = Json::array();
    for (const QString &path : sorted)
        array.push_back(utf8(path));
    return array;
}

QString written(const Json &document)
{
    return QString::fromStdString(document.dump(2));
}

std::optional<Json> parsed(const QString &text)
{
    try {
        return Json::parse(utf8(text));
    } catch (const Json::parse_error &) {
        return std::nullopt;
    }
}

QSet<QString> decodePaths(const QString &text, const char *key)
{
    std::optional<Json> document = parsed(text);
    if (!document)
        return {};
    // Points into the document and copies nothing, so the document has to outlive it.
    const Json *list = &*document;
    if (document->is_object()) {
        const auto found = document->find(key);
        if (found == document->end())
            return {};
        list = &*found;
    }
    QSet<QString> paths;
    if (!list->is_array())
        return paths;
    for (const Json &element : *list) {
        // One unusable element does not spoil the others: a list of "a", 3 and "" gives a set with
        // "a" alone.
        if (element.is_string() && !element.get_ref<const std::string &>().empty())
            paths.insert(QString::fromStdString(element.get<std::string>()));
    }
    return paths;
}

bool isMediaName(const QString &storedName)
{
    return MediaKinds::kindOf(MediaKinds::displayNameOf(storedName)).has_value() || RandomNames::isRandomStoredName(storedName);
}

} // namespace

QString encodeAlbum(const QString &name, const QSet<QString> &members)
{
    Json document;
    document["version"] = 1;
    document["name"] = utf8(name);
    document["items"] = sortedArray(members);
    return written(document);
}

QSet<QString> decodeAlbum(const QString &text)
{
    return decodePaths(text, "items");
}

std::optional<QString> decodeAlbumName(const QString &text)
{
    const std::optional<Json> document = parsed(text);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto found = document->find("name");
    if (found == document->end() || !found->is_string())
        return std::nullopt;
    const QString name = QString::fromStdString(found->get<std::string>());
    if (name.trimmed().isEmpty())
        return std::nullopt;
    return name;
}

QString encodeFavourites(const QSet<QString> &paths)
{
    Json document;
    document["version"] = 1;
    document["favourites"] = sortedArray(paths);
    return written(document);
}

QSet<QString> decodeFavourites(const QString &text)
{
    return decodePaths(text, "favourites");
}

std::optional<QString> albumNameOfFile(const QString &resourceName)
{
    QString name = FolderListing::decodeName(resourceName);
    if (name.endsWith(QStringLiteral(".enc.ttl")))
        name.chop(8);
    // "Trip.json.enc.ttl" has become "Trip.json" by now and leaves as "Trip"; a bare ".json" has
    // no stem and is refused.
    if (!name.endsWith(jsonSuffix) || name.size() == jsonSuffix.size())
        return std::nullopt;
    return name.chopped(jsonSuffix.size());
}

bool isRandomFile(const QString &documentName)
{
    if (!documentName.startsWith(albumsPrefix) || !documentName.endsWith(jsonSuffix))
        return false;
    // For "albums/ab.json" this takes 14 - 7 - 5 = 2 characters from position 7: "ab".
    const QString id = documentName.mid(albumsPrefix.size(), documentName.size() - albumsPrefix.size() - jsonSuffix.size());
    return RandomNames::isRandomFolderName(id);
}

bool isMemberPath(const QString &path)
{
    if (path.contains(QStringLiteral("://"))) {
        const QUrl url(path, QUrl::StrictMode);
        return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
    }
    // The closing slash keeps out a sibling folder whose name merely begins like the library's.
    const QString library = getDataDirPath() + u'/';
    if (!path.startsWith(library))
        return false;
    // Servers read an escaped dot as a dot: the segments are judged as they will be resolved.
    QStringList segments = path.mid(library.size()).split(u'/');
    // Decoded only after the split, so an escaped slash stays inside its segment, where the check
    // below refuses it.
    for (QString &segment : segments)
        segment = FolderListing::decodeName(segment);
    const bool plainSegments = std::none_of(segments.cbegin(), segments.cend(), [](const QString &segment) {
        return segment.isEmpty() || segment == u"." || segment == u".." || segment.contains(u'/');
    });
    // With a single segment, "albums" would be a file of that name and not the folder, hence the
    // size check.
    const bool inAlbums = segments.size() > 1 && segments.first() == albumsPrefix.chopped(1);
    return plainSegments && !inAlbums && isMediaName(segments.last());
}

QSet<QString> memberPaths(const QSet<QString> &paths)
{
    QSet<QString> kept;
    for (const QString &path : paths) {
        if (isMemberPath(path))
            kept.insert(path);
    }
    return kept;
}

} // namespace AlbumDocuments

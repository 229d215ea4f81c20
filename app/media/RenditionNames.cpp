/*
 * Maps items to their rendition files and back by string work alone. Going forward, renditionPath
 * tries keyOf on the item's last segment and falls back to pathNamedPath, which packs the relative
 * path into base64. Going back, itemPathOf undoes only the path form, since a key does not tell
 * where its item lies. The root is expected without a trailing slash.
 */
#include "media/RenditionNames.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

namespace {

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString lastSegment(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The slash in the prefix keeps siblings out: "/pod/photos2/a.jpg" is not below "/pod/photos". The
// root with a bare trailing slash gives none too, so a result is never empty.
std::optional<QString> belowRoot(const QString &root, const QString &itemPath)
{
    const QString prefix = root + u'/';
    if (!itemPath.startsWith(prefix) || itemPath.size() == prefix.size())
        return std::nullopt;
    return itemPath.mid(prefix.size());
}

} // namespace

namespace RenditionNames {

QLatin1StringView suffixOf(RenditionLevel level)
{
    return level == RenditionLevel::small ? smallSuffix : largeSuffix;
}

std::optional<RenditionLevel> levelOfSuffix(const QString &suffix)
{
    if (suffix == smallSuffix || suffix == legacyVideoSuffix)
        return RenditionLevel::small;
    if (suffix == largeSuffix)
        return RenditionLevel::large;
    return std::nullopt;
}

QString folderPath(const QString &root)
{
    return root + QStringLiteral("/.thumbnails");
}

bool isRandomStoredName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}(\\.[a-z0-9]+)?\\.enc\\.ttl$"));
    return pattern.match(name).hasMatch();
}

std::optional<QString> keyOf(const QString &itemPath)
{
    const QString name = lastSegment(itemPath);
    if (!isRandomStoredName(name))
        return std::nullopt;
    return name.left(32);
}

std::optional<QString> pathNamedPath(const QString &root, const QString &itemPath, const QString &suffix)
{
    const std::optional<QString> relative = belowRoot(root, itemPath);
    if (!relative)
        return std::nullopt;
    // The URL alphabet has neither "/" nor ".", so the path fits one flat name and the first dot
    // still ends the stem: "a.jpg" becomes "YS5qcGc". 200 characters hold 150 UTF-8 bytes; 151
    // bytes give 202 and no path.
    const QString stem = QString::fromLatin1(relative->toUtf8().toBase64(base64Url));
    if (stem.size() > maxPathNamedStem)
        return std::nullopt;
    return folderPath(root) + u'/' + stem + suffix;
}

std::optional<QString> renditionPath(const QString &root, const QString &itemPath, const QString &suffix)
{
    const std::optional<QString> key = keyOf(itemPath);
    if (!key)
        return pathNamedPath(root, itemPath, suffix);
    if (!belowRoot(root, itemPath))
        return std::nullopt;
    return folderPath(root) + u'/' + *key + suffix;
}

QString suffixOfName(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString stemOfName(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

std::optional<QString> itemPathOf(const QString &root, const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    const QString suffix = fileName.mid(dot);
    if (suffix != smallSuffix && suffix != largeSuffix && suffix != legacyVideoSuffix)
        return std::nullopt;
    const QString stem = fileName.left(dot);
    static const QRegularExpression key(QStringLiteral("^[0-9a-f]{32}$"));
    // Hex digits are valid base64 as well, so a key is turned away before decoding or it would
    // yield a nonsense path.
    if (key.match(stem).hasMatch())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stem.toLatin1(), base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString relative = utf8.decode(decoded.decoded);
    if (utf8.hasError())
        return std::nullopt;
    return root + u'/' + relative;
}

} // namespace RenditionNames

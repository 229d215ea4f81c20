/*
 * Classifies files by name alone, without looking at their contents. extensionOf() cuts out the
 * extension in lower case, and the kind, content type and format checks all compare against that,
 * so "A.JPG" and "a.jpg" are treated alike. The kind follows the two extension lists, while
 * contentTypeOf() spells out its own cases, so a new extension has to be added in both places.
 */
#include "library/MediaKind.h"

namespace MediaKinds {

const QStringList &photoExtensions()
{
    // WebP and HEIF come after the original six, so messages keep their order; installations that
    // do not know them list such files as plain files.
    static const QStringList extensions{"jpg", "jpeg", "png", "gif", "tiff", "tif", "webp", "heic", "heif"};
    return extensions;
}

const QStringList &videoExtensions()
{
    static const QStringList extensions{"mp4", "mov"};
    return extensions;
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at the very start or end does not begin an extension: ".jpg" and "photo." give none,
    // while "a.b.JPG" gives "jpg".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

std::optional<MediaKind> kindOf(const QString &name)
{
    const QString extension = extensionOf(name);
    if (extension.isEmpty())
        return std::nullopt;
    if (photoExtensions().contains(extension))
        return MediaKind::photo;
    if (videoExtensions().contains(extension))
        return MediaKind::video;
    // An extension outside both lists gives no kind, the same answer as for a name without one.
    return std::nullopt;
}

QString contentTypeOf(const QString &name)
{
    const QString extension = extensionOf(name);
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"gif")
        return QStringLiteral("image/gif");
    if (extension == u"tiff" || extension == u"tif")
        return QStringLiteral("image/tiff");
    if (extension == u"webp")
        return QStringLiteral("image/webp");
    if (extension == u"heic")
        return QStringLiteral("image/heic");
    if (extension == u"heif")
        return QStringLiteral("image/heif");
    if (extension == u"mp4")
        return QStringLiteral("video/mp4");
    if (extension == u"mov")
        return QStringLiteral("video/quicktime");
    // The generic binary type covers unknown extensions and names without one, so callers get a
    // usable type for any name.
    return QStringLiteral("application/octet-stream");
}

bool isGif(const QString &name)
{
    return extensionOf(name) == u"gif";
}

bool isTiff(const QString &name)
{
    const QString extension = extensionOf(name);
    return extension == u"tiff" || extension == u"tif";
}

bool isHeif(const QString &name)
{
    const QString extension = extensionOf(name);
    return extension == u"heic" || extension == u"heif";
}

QString displayNameOf(const QString &storedName)
{
    static const QString encryptedSuffix = QStringLiteral(".enc.ttl");
    // The match is exact in case and takes off one suffix: "a.jpg.enc.ttl" gives "a.jpg". The name
    // is not percent-decoded here, unlike in MediaItem::isEncryptedStoredName().
    return storedName.endsWith(encryptedSuffix) ? storedName.chopped(encryptedSuffix.size()) : storedName;
}

QString label(MediaKind kind)
{
    return kind == MediaKind::photo ? QStringLiteral("photo") : QStringLiteral("video");
}

QString icon(MediaKind kind)
{
    return kind == MediaKind::photo ? QStringLiteral("photo") : QStringLiteral("movie");
}

QString textForm(MediaKind kind)
{
    return kind == MediaKind::photo ? QStringLiteral("MediaKind.photo") : QStringLiteral("MediaKind.video");
}

} // namespace MediaKinds

/*
 * Makes the random names that media is stored under and recognises them again by their form. The
 * patterns below must stay in step with what storedMediaName builds, or new files would no longer
 * be recognised.
 */
#include "storage/RandomNames.h"

#include "library/MediaKind.h"
#include "pod/crypto/Crypto.h"

#include <QtCore/QRegularExpression>

namespace RandomNames {

// Each byte becomes two lower-case digits, so 16 bytes give the 32 characters that the patterns
// and randomKeyOf count on.
QString randomKey()
{
    return QString::fromLatin1(Crypto::randomBytes(16).toHex());
}

// With the extension "JPG" the result ends in ".jpg.enc.ttl". An empty extension fails the pattern
// as well, which leaves the key followed by ".enc.ttl", without a stray dot.
QString storedMediaName(const QString &displayName)
{
    // An extension that would need escaping in an address is left out rather than stored.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]+$"));
    const QString extension = MediaKinds::extensionOf(displayName).toLower();
    const bool keep = plain.match(extension).hasMatch();
    return randomKey() + (keep ? u'.' + extension : QString()) + QStringLiteral(".enc.ttl");
}

bool isRandomStoredName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}(\\.[a-z0-9]+)?\\.enc\\.ttl$"));
    return pattern.match(name).hasMatch();
}

std::optional<QString> randomKeyOf(const QString &storedName)
{
    // The check also guarantees the length: QString::first requires at least 32 characters.
    if (!isRandomStoredName(storedName))
        return std::nullopt;
    return storedName.first(32);
}

bool isRandomFolderName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(name).hasMatch();
}

} // namespace RandomNames

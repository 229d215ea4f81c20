/*
 * Checks display names for files, folders and albums, and explains a refusal in a sentence fit to
 * show. The validators return nothing when a name is accepted and otherwise the message of the
 * first rule it breaks, so the order of the tests decides what the user reads. Album names pass
 * through the rules for folders first and are then compared with other albums. Path segments are
 * tested separately, against the narrower set of characters that need no escaping.
 */
#include "storage/NameRules.h"

#include "library/MediaKind.h"

namespace NameRules {
namespace {

// C0 and C1 controls, and the marks that reorder text: a name from someone else's pod could
// otherwise show "photo.jpg" for what is stored as "gpj.otohp" and the like.
bool isControl(QChar c)
{
    // The values above 0x9F are the Unicode marks, embeddings, overrides and isolates that steer
    // text direction.
    const char16_t u = c.unicode();
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}


// Only ASCII letters, digits and these marks pass: a space, an accented letter or a percent sign
// does not, so a segment with escapes already in it is reported too.
bool isSafeInAddress(QChar c)
{
    static const QString marks = QStringLiteral("-_.!~'()");
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || marks.contains(c);
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString extensionList(const QStringList &extensions)
{
    QStringList dotted;
    for (const QString &extension : extensions)
        dotted.append(u'.' + extension);
    return dotted.join(QStringLiteral(", "));
}

QString kindWord(const std::optional<MediaKind> &kind)
{
    if (!kind)
        return QStringLiteral("media");
    return *kind == MediaKind::photo ? QStringLiteral("photo") : QStringLiteral("video");
}

} // namespace

bool isForbiddenCharacter(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    return isControl(c) || forbidden.contains(c);
}

std::optional<QChar> firstForbiddenCharacter(const QString &name)
{
    for (QChar c : name) {
        if (isForbiddenCharacter(c))
            return c;
    }
    return std::nullopt;
}

std::optional<QString> unsafeSegment(const QString &path)
{
    // Empty parts from leading or doubled slashes are skipped: "/data/My Trip/x" gives "My Trip".
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (!std::all_of(segment.begin(), segment.end(), isSafeInAddress))
            return segment;
    }
    return std::nullopt;
}

std::optional<QString> validateName(const QString &name, bool forFolder, const std::optional<QString> &formerName)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("The name cannot be empty.");
    // Counts UTF-16 units, of which many emoji take two: 128 units pass, 129 do not. The number is
    // also written out in the message, so both must change together.
    if (trimmed.size() > maxNameLength)
        return QStringLiteral("The name is too long. Please use at most 128 characters.");
    // trimmed() drops tabs and line feeds as well, so a name ending in a tab gets this message and
    // not the one on control characters.
    if (trimmed != name)
        return QStringLiteral("The name cannot begin or end with a space.");
    if (const std::optional<QChar> forbidden = firstForbiddenCharacter(name)) {
        const QString which = isControl(*forbidden) ? QStringLiteral("a control character") : quoted(QString(*forbidden));
        return QStringLiteral("A name cannot contain ") + which
            + QStringLiteral(". Please leave out / \\ : * ? \" < > | and control characters.");
    }
    if (name == u"." || name == u"..")
        return QStringLiteral("The name cannot be \".\" or \"..\".");
    if (name.startsWith(u'.'))
        return QStringLiteral("The name cannot start with a full stop.");
    if (name.endsWith(u'.'))
        return QStringLiteral("The name cannot end with a full stop.");
    if (forFolder)
        return std::nullopt;
    const std::optional<MediaKind> kind = MediaKinds::kindOf(name);
    if (!kind)
        return QStringLiteral("The name needs an extension Quelvio can display: %1 for photos, or %2 for videos.")
            .arg(extensionList(MediaKinds::photoExtensions()), extensionList(MediaKinds::videoExtensions()));
    if (formerName) {
        const std::optional<MediaKind> former = MediaKinds::kindOf(*formerName);
        // A photo may take another photo extension but not a video one, and the other way round.
        if (former != kind) {
            const QString view = former ? MediaKinds::label(*former) : QStringLiteral("media");
            return QStringLiteral("Changing the extension would move this file out of the %1 view. Please keep a %2 extension.")
                .arg(view, kindWord(former));
        }
    }
    return std::nullopt;
}

std::optional<QString> validateAlbumName(const QString &name, const QString &currentName, const QStringList &existingNames)
{
    if (std::optional<QString> message = validateName(name, true))
        return message;
    if (name.toLower() == u"favourites")
        return QStringLiteral("Favourites is the album your favourites go into, so no other album can be called that.");
    for (const QString &existing : existingNames) {
        // The album's current name is passed over, so "Trip" can become "trip", while another
        // album called "TRIP" would stop it.
        if (existing != currentName && existing.toLower() == name.toLower())
            return QStringLiteral("There is already an album called %1.").arg(quoted(existing));
    }
    return std::nullopt;
}

} // namespace NameRules

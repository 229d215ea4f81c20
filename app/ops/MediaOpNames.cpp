#include "ops/MediaOpNames.h"

#include "storage/NameRules.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace MediaOpNames {
namespace {

// Windows refuses these as file names whatever their extension.
bool isReservedName(const QString &base)
{
    static const QSet<QString> reserved{"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                        "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                        "LPT7", "LPT8", "LPT9"};
    return reserved.contains(base.trimmed().toUpper());
}

// Characters that change the direction text is shown in can make "gpj.exe" look like "exe.jpg".
bool isHidingCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C ||
           c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

constexpr int maxLocalNameLength = 120;

QString withoutTrailingDotsAndSpaces(QString text)
{
    while (!text.isEmpty() && (text.endsWith(u'.') || text.endsWith(u' ')))
        text.chop(1);
    return text;
}

// The extension of a stored name ("….jpg.enc.ttl" or "….jpg"), lower-cased; empty when none.
QString storedExtension(const QString &storedName)
{
    QString name = storedName;
    if (name.endsWith(QLatin1String(".enc.ttl")))
        name.chop(8);
    return split(name).extension.toLower();
}

} // namespace

Split split(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

QString freeName(const QString &name, const QSet<QString> &taken)
{
    if (!taken.contains(name))
        return name;
    const Split parts = split(name);
    for (int n = 2;; ++n) {
        const QString candidate = parts.base + QStringLiteral(" (%1)").arg(n) + parts.extension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString duplicateName(const QString &name, const QSet<QString> &taken)
{
    const Split parts = split(name);
    const QString first = parts.base + QStringLiteral("_copy") + parts.extension;
    if (!taken.contains(first))
        return first;
    for (int n = 1;; ++n) {
        const QString candidate = parts.base + QStringLiteral("_copy_%1").arg(n) + parts.extension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString localFileName(const QString &name, const QString &storedName)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        // Marks that reorder or hide text go without a trace; other forbidden characters show.
        if (c.category() == QChar::Other_Format)
            continue;
        if (NameRules::isForbiddenCharacter(c))
            cleaned.append(u'_');
        else if (!isHidingCharacter(c))
            cleaned.append(c);
    }
    cleaned = withoutTrailingDotsAndSpaces(cleaned.trimmed());
    // A name that begins with "." is hidden on most systems.
    if (cleaned.startsWith(u'.'))
        cleaned.prepend(QStringLiteral("file"));
    Split parts = split(cleaned);
    // The item's own kind decides what opens it: keep the stored extension when the shown name lost it.
    const QString own = storedExtension(storedName);
    if (!own.isEmpty() && parts.extension.toLower() != own)
        parts = {cleaned, own};
    if (parts.extension.size() > 16)
        parts = {cleaned, {}};
    QString base = withoutTrailingDotsAndSpaces(parts.base.trimmed());
    if (base.isEmpty())
        base = QStringLiteral("file");
    if (isReservedName(base) || isReservedName(split(base).base))
        base.prepend(u'_');
    const int room = maxLocalNameLength - int(parts.extension.size());
    if (base.size() > room) {
        base.truncate(room);
        if (base.back().isHighSurrogate())
            base.chop(1);
        base = withoutTrailingDotsAndSpaces(base);
    }
    return base + parts.extension;
}

QString freeLocalPath(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    const Split parts = split(fileName);
    QString candidate = fileName;
    for (int n = 2; QFileInfo::exists(dir.filePath(candidate)); ++n)
        candidate = parts.base + QStringLiteral(" (%1)").arg(n) + parts.extension;
    return dir.filePath(candidate);
}

} // namespace MediaOpNames

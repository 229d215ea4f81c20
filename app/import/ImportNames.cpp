/*
 * Turns a dropped file's URL into a display name, tells by that name whether its kind is
 * supported, makes the name fit to store and numbers it when it is taken.
 */
#include "import/ImportNames.h"

#include "library/MediaKind.h"
#include "storage/NameRules.h"

#include <QtCore/QFileInfo>

namespace ImportNames {

QString droppedName(const QUrl &url)
{
    return QFileInfo(url.toLocalFile()).fileName();
}

bool isSupported(const QString &name)
{
    return MediaKinds::kindOf(name).has_value();
}

QString cleaned(const QString &name)
{
    QString clean = name;
    for (QChar &c : clean) {
        if (NameRules::isForbiddenCharacter(c))
            c = u'_';
    }
    // Trimming comes before the empty check, so a name of blanks alone also ends up as "file".
    clean = clean.trimmed();
    if (clean.isEmpty())
        return QStringLiteral("file");
    if (clean.startsWith(u'.'))
        clean.prepend(QStringLiteral("file"));
    return clean;
}

QString freeName(const QString &name, const QSet<QString> &taken)
{
    if (!taken.contains(name))
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 starts no extension; "a.tar.gz" splits at the last dot and becomes
    // "a.tar (2).gz".
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int number = 2;; ++number) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
        if (!taken.contains(candidate))
            return candidate;
    }
}

} // namespace ImportNames

#include "storage/FolderListing.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>

namespace FolderListing {
namespace {

std::optional<QDateTime> fromMtime(const QString &seconds)
{
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(value * 1000.0)), Qt::UTC).toLocalTime();
}

std::optional<QDateTime> fromModified(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

MediaItem itemOf(const ListingEntry &entry, const ListedFolder &folder, const NameTables &tables)
{
    const bool isFolder = entry.isContainer || entry.name.endsWith(u'/');
    const QString name = entry.name.endsWith(u'/') ? entry.name.chopped(1) : entry.name;
    const QString path = folder.path + u'/' + name;
    MediaItem::Fields fields;
    fields.name = tables.names.value(path);
    if (fields.name.isEmpty()) {
        const QString decoded = decodeName(name);
        fields.name = !isFolder && decoded.endsWith(QStringLiteral(".enc.ttl")) ? decoded.chopped(8) : decoded;
    }
    fields.storedName = name;
    fields.path = path;
    fields.url = folder.url + name + (isFolder ? QStringLiteral("/") : QString());
    fields.isFolder = isFolder;
    fields.encrypted = !isFolder && MediaItem::isEncryptedStoredName(name);
    fields.modified = entry.modified;
    if (!isFolder) {
        const QDateTime taken = QDateTime::fromString(tables.dates.value(path), Qt::ISODateWithMs);
        if (taken.isValid())
            fields.taken = taken;
        fields.size = entry.size;
    }
    return MediaItem(std::move(fields));
}

} // namespace

QList<MediaItem> itemsOf(const QString &turtle, const ListedFolder &folder, const NameTables &tables, const QList<MediaKind> &kinds)
{
    QList<MediaItem> items;
    for (const ListingEntry &entry : parseContainerListing(turtle)) {
        const QString name = entry.name.endsWith(u'/') ? entry.name.chopped(1) : entry.name;
        if (name.isEmpty() || name.startsWith(u'.'))
            continue;
        // A name that would reach outside the folder is no child of it.
        if (name.contains(u'/') || decodeName(name).contains(u'/'))
            continue;
        const MediaItem item = itemOf(entry, folder, tables);
        if (folder.isRoot && item.isFolder() && name == u"albums")
            continue;
        if (!kinds.isEmpty() && !item.isFolder() && !(item.kind() && kinds.contains(*item.kind())))
            continue;
        items.append(item);
    }
    return items;
}

QList<ListingEntry> parseContainerListing(const QString &turtle)
{
    static const QRegularExpression subjectPattern(QStringLiteral("^<([^>]*)>"));
    static const QRegularExpression mtimePattern(QStringLiteral("mtime\\s+([0-9]+(?:\\.[0-9]+)?)"));
    static const QRegularExpression modifiedPattern(QStringLiteral("\\bmodified\\s+\"([^\"]*)\""));
    static const QRegularExpression sizePattern(QStringLiteral("size\\s+([0-9]+)"));

    QList<ListingEntry> entries;
    QHash<QString, qsizetype> indexOf;
    // Modified and mtime found per entry; the entry's time is decided once the text is read.
    QList<std::optional<QDateTime>> modified;
    QList<std::optional<QDateTime>> mtime;
    qsizetype current = -1;
    bool inStatement = false;

    for (QStringView rawLine : QStringView(turtle).split(u'\n')) {
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u'@') || line.startsWith(u'#'))
            continue;
        if (!inStatement) {
            const QRegularExpressionMatch subject = subjectPattern.match(line);
            if (!subject.hasMatch())
                continue;
            inStatement = true;
            current = -1;
            const QString name = subject.captured(1);
            if (!name.isEmpty() && name != u"/") {
                auto found = indexOf.constFind(name);
                if (found == indexOf.cend()) {
                    found = indexOf.insert(name, entries.size());
                    entries.append({name, false, std::nullopt, std::nullopt});
                    modified.append(std::nullopt);
                    mtime.append(std::nullopt);
                }
                current = *found;
                if (line.contains(QStringLiteral("ldp:Container")))
                    entries[current].isContainer = true;
            }
        }
        if (current >= 0) {
            if (!mtime[current]) {
                const QRegularExpressionMatch match = mtimePattern.match(line);
                if (match.hasMatch())
                    mtime[current] = fromMtime(match.captured(1));
            }
            if (!modified[current]) {
                const QRegularExpressionMatch match = modifiedPattern.match(line);
                if (match.hasMatch())
                    modified[current] = fromModified(match.captured(1));
            }
            if (!entries[current].size) {
                const QRegularExpressionMatch match = sizePattern.match(line);
                if (match.hasMatch())
                    entries[current].size = match.captured(1).toLongLong();
            }
        }
        if (line.endsWith(u'.')) {
            inStatement = false;
            current = -1;
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].modified = modified[i] ? modified[i] : mtime[i];
    return entries;
}

QString decodeName(const QString &storedName)
{
    // Valid percent-encoding: every "%" starts two hexadecimal digits and the bytes are UTF-8.
    static const QRegularExpression stray(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (!storedName.contains(u'%'))
        return storedName;
    if (stray.match(storedName).hasMatch())
        return storedName;
    const QByteArray bytes = QByteArray::fromPercentEncoding(storedName.toUtf8());
    QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes)
        return storedName;
    return decoded;
}

} // namespace FolderListing

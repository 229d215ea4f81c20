/*
 * Reads a container's Turtle listing line by line, without a full Turtle parser, and makes media
 * items of its children. itemsOf() has parseContainerListing() collect the entries, drops those
 * that do not belong in the library view, and lets itemOf() join each one with the folder's
 * address and the name tables. The tables are looked up by folder path plus the name as stored,
 * without a folder's closing slash. A time or size that cannot be read is left unset and does not
 * stop the reading.
 */
#include "storage/FolderListing.h"

#include "storage/DateTexts.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace FolderListing {
namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Where the value after `word` and white space starts in the line, or -1: the first place the
// word is followed by at least one space (and, with wholeWord, not preceded by a word character).
qsizetype valueAfter(QStringView line, QStringView word, bool wholeWord)
{
    for (qsizetype at = line.indexOf(word); at >= 0; at = line.indexOf(word, at + 1)) {
        // A prefix such as "dcterms:" passes because a colon is no word character, while
        // "lastmodified" is passed over and the search goes on.
        if (wholeWord && at > 0 && isWordCharacter(line[at - 1]))
            continue;
        qsizetype value = at + word.size();
        const qsizetype spaceStart = value;
        while (value < line.size() && line[value].isSpace())
            ++value;
        if (value > spaceStart)
            return value;
    }
    return -1;
}

// The digits (with an optional fraction when allowed) starting at `at`; empty when none.
QStringView numberAt(QStringView line, qsizetype at, bool fraction)
{
    qsizetype end = at;
    while (end < line.size() && line[end].isDigit())
        ++end;
    if (end == at)
        return {};
    // A dot counts as part of the number only when a digit follows, so the full stop that ends a
    // statement stays out: "12." gives "12", "12.5" gives "12.5".
    if (fraction && end + 1 < line.size() && line[end] == u'.' && line[end + 1].isDigit()) {
        ++end;
        while (end < line.size() && line[end].isDigit())
            ++end;
    }
    return line.sliced(at, end - at);
}

std::optional<QDateTime> mtimeIn(QStringView line)
{
    const qsizetype at = valueAfter(line, u"mtime", false);
    const QStringView number = at < 0 ? QStringView() : numberAt(line, at, true);
    if (number.isEmpty())
        return std::nullopt;
    // Seconds become milliseconds before rounding, which keeps the fraction: 1700000000.25 gives
    // 1700000000250.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(number.toDouble() * 1000.0)));
}

std::optional<QDateTime> modifiedIn(QStringView line)
{
    const qsizetype at = valueAfter(line, u"modified", true);
    // Indexing is in range because the caller trims the line: white space after the word is then
    // followed by another character.
    if (at < 0 || line[at] != u'"')
        return std::nullopt;
    const qsizetype end = line.indexOf(u'"', at + 1);
    if (end < 0)
        return std::nullopt;
    const std::optional<QDateTime> parsed = DateTexts::parse(line.sliced(at + 1, end - at - 1));
    // Converted so that it is in local time, as the result of mtimeIn() is.
    return parsed ? std::optional<QDateTime>(parsed->toLocalTime()) : std::nullopt;
}

std::optional<qint64> sizeIn(QStringView line)
{
    const qsizetype at = valueAfter(line, u"size", false);
    const QStringView number = at < 0 ? QStringView() : numberAt(line, at, false);
    if (number.isEmpty())
        return std::nullopt;
    return number.toLongLong();
}

MediaItem itemOf(const ListingEntry &entry, const ListedFolder &folder, const NameTables &tables)
{
    // Either sign is enough: the type on the entry's line or a closing slash. The slash is cut
    // from the name for the look-ups and put back in the address.
    const bool isFolder = entry.isContainer || entry.name.endsWith(u'/');
    const QString name = entry.name.endsWith(u'/') ? entry.name.chopped(1) : entry.name;
    const QString path = folder.path + u'/' + name;
    MediaItem::Fields fields;
    fields.name = tables.names.value(path);
    if (fields.name.isEmpty()) {
        const QString decoded = decodeName(name);
        // The suffix cut off is 8 characters long: "a.jpg.enc.ttl" is shown as "a.jpg". A folder
        // keeps its whole name.
        fields.name = !isFolder && decoded.endsWith(QStringLiteral(".enc.ttl")) ? decoded.chopped(8) : decoded;
    }
    fields.storedName = name;
    fields.path = path;
    // Uses the name as the listing writes it, since a decoded one could give another address:
    // "a%20b" stays "a%20b".
    fields.url = folder.url + name + (isFolder ? QStringLiteral("/") : QString());
    fields.isFolder = isFolder;
    fields.encrypted = !isFolder && MediaItem::isEncryptedStoredName(name);
    fields.modified = entry.modified;
    if (!isFolder) {
        const auto date = tables.dates.constFind(path);
        if (date != tables.dates.cend())
            fields.taken = DateTexts::parse(*date);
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
        // Folders pass whatever kinds are asked for; a file of no known kind is dropped as soon as
        // any are given.
        if (!kinds.isEmpty() && !item.isFolder() && !(item.kind() && kinds.contains(*item.kind())))
            continue;
        items.append(item);
    }
    return items;
}

QList<ListingEntry> parseContainerListing(const QString &turtle)
{
    QList<ListingEntry> entries;
    // Maps a name to its place in entries, so several statements about one child fill a single
    // entry. The two lists below grow together with entries and share its indexes.
    QHash<QString, qsizetype> indexOf;
    // Modified and mtime found per entry; the entry's time is decided once the text is read.
    QList<std::optional<QDateTime>> modified;
    QList<std::optional<QDateTime>> mtime;
    qsizetype current = -1;
    bool inStatement = false;

    for (QStringView line : QStringView(turtle).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'@') || line.startsWith(u'#'))
            continue;
        if (!inStatement) {
            const qsizetype close = line.startsWith(u'<') ? line.indexOf(u'>') : -1;
            if (close < 0)
                continue;
            inStatement = true;
            current = -1;
            const QStringView name = line.sliced(1, close - 1);
            // An empty name or "/" is not taken as a child. The statement still counts as open,
            // but current stays -1, so its times and size go to no entry.
            if (!name.isEmpty() && name != u"/") {
                const QString key = name.toString();
                auto found = indexOf.constFind(key);
                if (found == indexOf.cend()) {
                    found = indexOf.insert(key, entries.size());
                    entries.append({key, false, std::nullopt, std::nullopt});
                    modified.append(std::nullopt);
                    mtime.append(std::nullopt);
                }
                current = *found;
                if (line.contains(u"ldp:Container"))
                    entries[current].isContainer = true;
            }
        }
        if (current >= 0) {
            // The first value found for a child stands; later lines and repeated statements only
            // fill what is still unset.
            if (!mtime[current])
                mtime[current] = mtimeIn(line);
            if (!modified[current])
                modified[current] = modifiedIn(line);
            if (!entries[current].size)
                entries[current].size = sizeIn(line);
        }
        // Checked after the values are read, so a statement on one line works: "<a.jpg> stat:size
        // 2048." sets the size to 2048 and then closes. Dots inside the line do not end it.
        if (line.endsWith(u'.')) {
            inStatement = false;
            current = -1;
        }
    }
    // Left until here because "modified" takes precedence even when it comes on a later line than
    // "mtime".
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
    // A single stray sign, as in "100%" or "%zz", leaves the whole name as it is, valid escapes
    // included.
    if (stray.match(storedName).hasMatch())
        return storedName;
    const QByteArray bytes = QByteArray::fromPercentEncoding(storedName.toUtf8());
    QString decoded = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 turn into replacement characters and do not convert back to the
    // same bytes: "%FF" fails here and is returned unchanged.
    if (decoded.toUtf8() != bytes)
        return storedName;
    return decoded;
}

} // namespace FolderListing

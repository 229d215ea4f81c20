#include "shell/MediaSorting.h"

#include "library/DayGroups.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int headWords = 3;
constexpr qsizetype headUnits = headWords * 4;
// Undated items sort after every date; swapping for descending puts them first, as it should.
constexpr qint64 noDate = std::numeric_limits<qint64>::max();

// The first twelve code units of the lower-cased name sit in the key itself, so that most
// comparisons are a few integer compares instead of a walk through two strings on the heap.
struct SortKey {
    quint64 head[headWords] = {};
    const QString *name = nullptr;
    qint64 date = noDate;
    quint32 index = 0;
    bool isFile = false;
};

SortKey keyOf(const MediaItem &item, qsizetype index)
{
    SortKey key;
    key.name = &item.sortName();
    key.index = quint32(index);
    const qsizetype units = std::min(key.name->size(), headUnits);
    for (qsizetype i = 0; i < units; ++i)
        key.head[i / 4] |= quint64(key.name->at(i).unicode()) << (16 * (3 - i % 4));
    key.date = item.dateMsecs().value_or(noDate);
    key.isFile = !item.isFolder();
    return key;
}

// Names hold no NUL, so zero-padded heads order exactly as the strings do.
int compareNames(const SortKey &a, const SortKey &b)
{
    for (int i = 0; i < headWords; ++i) {
        if (a.head[i] != b.head[i])
            return a.head[i] < b.head[i] ? -1 : 1;
    }
    return QString::compare(*a.name, *b.name);
}

int compareDates(const SortKey &a, const SortKey &b)
{
    if (a.date != b.date)
        return a.date < b.date ? -1 : 1;
    return compareNames(a, b);
}

} // namespace

QList<MediaItem> sortedForBrowser(const QList<MediaItem> &source, MediaSortOption option)
{
    std::vector<SortKey> keys;
    keys.reserve(size_t(source.size()));
    for (qsizetype i = 0; i < source.size(); ++i)
        keys.push_back(keyOf(source.at(i), i));

    const bool byDate = option == MediaSortOption::dateAscending || option == MediaSortOption::dateDescending;
    const bool descending = option == MediaSortOption::nameDescending || option == MediaSortOption::dateDescending;
    const auto compare = byDate ? compareDates : compareNames;
    // Folders first; descending swaps the two items; ties keep their listing order through the index.
    std::sort(keys.begin(), keys.end(), [compare, descending](const SortKey &a, const SortKey &b) {
        if (a.isFile != b.isFile)
            return b.isFile;
        const int order = descending ? compare(b, a) : compare(a, b);
        return order != 0 ? order < 0 : a.index < b.index;
    });

    QList<MediaItem> sorted;
    sorted.reserve(source.size());
    for (const SortKey &key : keys)
        sorted.append(source.at(key.index));
    return sorted;
}

QList<MediaItem> sortedForTimeline(const QList<MediaItem> &source)
{
    QList<MediaItem> folders, files;
    for (const MediaItem &item : source)
        (item.isFolder() ? folders : files).append(item);
    QList<MediaItem> sorted = sortedForBrowser(folders, MediaSortOption::nameAscending);
    for (const TimelineGroup &group : groupByDay(files))
        sorted.append(group.items);
    return sorted;
}

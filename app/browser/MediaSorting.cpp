#include "browser/MediaSorting.h"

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
    qint64 date = noDate;
    quint32 index = 0;
    bool isFile = false;
};

SortKey keyOf(const MediaItem &item, qsizetype index)
{
    SortKey key;
    key.index = quint32(index);
    const QString &name = item.sortName();
    const qsizetype units = std::min(name.size(), headUnits);
    for (qsizetype i = 0; i < units; ++i)
        key.head[i / 4] |= quint64(name.at(i).unicode()) << (16 * (3 - i % 4));
    key.date = item.dateMsecs().value_or(noDate);
    key.isFile = !item.isFolder();
    return key;
}

// Orders keys as the sort option asks: folders first; then by name, or by date and then name;
// descending swaps the two items; ties keep their listing order through the index.
class KeyOrder {
public:
    KeyOrder(const QList<MediaItem> &source, MediaSortOption option)
        : m_source(source),
          m_byDate(option == MediaSortOption::dateAscending || option == MediaSortOption::dateDescending),
          m_descending(option == MediaSortOption::nameDescending || option == MediaSortOption::dateDescending)
    {
    }

    bool operator()(const SortKey &a, const SortKey &b) const
    {
        if (a.isFile != b.isFile)
            return b.isFile;
        const int order = m_descending ? compare(b, a) : compare(a, b);
        return order != 0 ? order < 0 : a.index < b.index;
    }

private:
    int compare(const SortKey &a, const SortKey &b) const
    {
        if (m_byDate && a.date != b.date)
            return a.date < b.date ? -1 : 1;
        // Names hold no NUL, so zero-padded heads order exactly as the strings do.
        for (int i = 0; i < headWords; ++i) {
            if (a.head[i] != b.head[i])
                return a.head[i] < b.head[i] ? -1 : 1;
        }
        return QString::compare(m_source.at(a.index).sortName(), m_source.at(b.index).sortName());
    }

    const QList<MediaItem> &m_source;
    bool m_byDate;
    bool m_descending;
};

} // namespace

QList<MediaItem> sortedForBrowser(const QList<MediaItem> &source, MediaSortOption option)
{
    std::vector<SortKey> keys;
    keys.reserve(size_t(source.size()));
    for (qsizetype i = 0; i < source.size(); ++i)
        keys.push_back(keyOf(source.at(i), i));

    std::sort(keys.begin(), keys.end(), KeyOrder(source, option));

    QList<MediaItem> sorted;
    sorted.reserve(source.size());
    for (const SortKey &key : keys)
        sorted.append(source.at(key.index));
    return sorted;
}

TimelineSource splitForTimeline(const QList<MediaItem> &source)
{
    TimelineSource parts;
    for (const MediaItem &item : source)
        (item.isFolder() ? parts.folders : parts.files).append(item);
    parts.folders = sortedForBrowser(parts.folders, MediaSortOption::nameAscending);
    return parts;
}

#include "shell/MediaSorting.h"

#include "library/DayGroups.h"

#include <algorithm>

namespace {

struct SortKey {
    QString name;
    qint64 date = 0;
    bool hasDate = false;
    qsizetype index = 0;
};

bool byName(const SortKey &a, const SortKey &b)
{
    return a.name < b.name;
}

bool byDate(const SortKey &a, const SortKey &b)
{
    if (a.hasDate != b.hasDate)
        return a.hasDate;
    if (!a.hasDate || a.date == b.date)
        return byName(a, b);
    return a.date < b.date;
}

void splitFolders(const QList<MediaItem> &source, QList<MediaItem> &folders, QList<MediaItem> &files)
{
    for (const MediaItem &item : source)
        (item.isFolder() ? folders : files).append(item);
}

} // namespace

void sortItems(QList<MediaItem> &items, MediaSortOption option)
{
    std::vector<SortKey> keys(size_t(items.size()));
    const bool withDates = option == MediaSortOption::dateAscending || option == MediaSortOption::dateDescending;
    for (qsizetype i = 0; i < items.size(); ++i) {
        SortKey &key = keys[size_t(i)];
        key.name = lowerCased(items[i].name());
        key.index = i;
        if (withDates) {
            if (const std::optional<qint64> date = items[i].dateMsecs()) {
                key.hasDate = true;
                key.date = *date;
            }
        }
    }
    const bool descending = option == MediaSortOption::nameDescending || option == MediaSortOption::dateDescending;
    // Ties keep their original order: the index breaks them, so the faster unstable sort is stable here.
    const auto less = withDates ? byDate : byName;
    std::sort(keys.begin(), keys.end(), [less, descending](const SortKey &a, const SortKey &b) {
        if (descending ? less(b, a) : less(a, b))
            return true;
        if (descending ? less(a, b) : less(b, a))
            return false;
        return a.index < b.index;
    });

    QList<MediaItem> sorted;
    sorted.reserve(items.size());
    for (const SortKey &key : keys)
        sorted.append(items.at(key.index));
    items = std::move(sorted);
}

QList<MediaItem> sortedForBrowser(const QList<MediaItem> &source, MediaSortOption option)
{
    QList<MediaItem> folders, files;
    splitFolders(source, folders, files);
    sortItems(folders, option);
    sortItems(files, option);
    return folders + files;
}

QList<MediaItem> sortedForTimeline(const QList<MediaItem> &source)
{
    QList<MediaItem> folders, files;
    splitFolders(source, folders, files);
    sortItems(folders, MediaSortOption::nameAscending);
    for (const TimelineGroup &group : groupByDay(files))
        folders.append(group.items);
    return folders;
}

// Sorting and section sources over a library of 100,000 items, against std::sort on the same keys.
#include "albums/Favourites.h"
#include "library/MediaIndex.h"
#include "browser/MediaSorting.h"
#include "timeline/TimelineContent.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Size of the shared library, and also the index range from which favouritesSource picks its
// favourites.
constexpr int libraryItems = 100'000;

// Built on the first call and then returned by reference, so all the benchmarks work on the same
// items in the same order. Callers that need to change the list must take a copy.
const QList<MediaItem> &library()
{
    static const QList<MediaItem> items = [] {
        // The fixed seed repeats the same sequence in each run. Adding or reordering the draws
        // below changes the whole library, and with it the timings.
        QRandomGenerator random(42);
        const QDateTime start(QDate(2000, 1, 1), QTime(0, 0));
        QList<MediaItem> built;
        built.reserve(libraryItems);
        for (int i = 0; i < libraryItems; ++i) {
            const QString name = QStringLiteral("IMG_%1 Holiday %2.jpg").arg(random.bounded(1'000'000)).arg(i % 97);
            std::optional<QDateTime> taken;
            // Each tenth item has no taken date, so sorting by date also meets items without one.
            // Folders fall on multiples of 1000, so they are among these.
            if (i % 10 != 0)
                taken = start.addSecs(random.bounded(800'000'000));
            built.append(MediaItem({.name = name,
                                    .storedName = name,
                                    .path = QStringLiteral("quelvio/data/") + name,
                                    .url = QStringLiteral("http://localhost:3000/alice/quelvio/data/") + name,
                                    .isFolder = i % 1000 == 0,
                                    .modified = start.addSecs(random.bounded(800'000'000)),
                                    .taken = taken}));
        }
        return built;
    }();
    return items;
}

void sortByOption(benchmark::State &state)
{
    // The argument is the enum value cast to int at registration.
    const auto option = MediaSortOption(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(sortedForBrowser(library(), option));
    state.SetLabel(option == MediaSortOption::nameAscending ? "name" : "date");
}
BENCHMARK(sortByOption)->Arg(int(MediaSortOption::nameAscending))->Arg(int(MediaSortOption::dateDescending))->Unit(benchmark::kMillisecond);

// The baseline: the same precomputed keys through std::sort, no items moved.
void stdSortOnKeys(benchmark::State &state)
{
    const bool byDate = state.range(0) == 1;
    struct Key {
        QString name;
        qint64 date;
    };
    // Keys are extracted before the loop, so only copying and sorting them is timed. An item
    // without a date gets 0 here.
    std::vector<Key> source;
    for (const MediaItem &item : library())
        source.push_back({item.sortName(), item.dateMsecs().value_or(0)});
    for (auto _ : state) {
        // Each pass needs a fresh unsorted copy, otherwise every pass after the first would sort
        // keys already in order.
        std::vector<Key> keys = source;
        if (byDate)
            std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.date < b.date || (a.date == b.date && a.name < b.name); });
        else
            std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.name < b.name; });
        benchmark::DoNotOptimize(keys);
    }
    state.SetLabel(byDate ? "date" : "name");
}
BENCHMARK(stdSortOnKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void timelineOrder(benchmark::State &state)
{
    // Splitting is timed along with ordering, and a new TimelineContent per pass keeps one pass
    // from reusing the result of another.
    for (auto _ : state) {
        const TimelineSource parts = splitForTimeline(library());
        TimelineContent content;
        content.update(parts.folders, parts.files, {});
        benchmark::DoNotOptimize(content.items());
    }
}
BENCHMARK(timelineOrder)->Unit(benchmark::kMillisecond);

// The favourites section's source: the index filtered by the favourite paths.
void favouritesSource(benchmark::State &state)
{
    // Indices 0, 7, 14 up to 99,995 give at most 14,286 paths, about a seventh of the library.
    QSet<QString> favourites;
    for (int i = 0; i < libraryItems; i += 7)
        favourites.insert(library()[i].path());
    for (auto _ : state) {
        // The copy shares its data until removeIf detaches it, so the shared library stays whole
        // and the cost of detaching is part of the timing.
        QList<MediaItem> source = library();
        source.removeIf([&favourites](const MediaItem &item) { return !favourites.contains(item.path()); });
        benchmark::DoNotOptimize(sortedForBrowser(source, MediaSortOption::nameAscending));
    }
}
BENCHMARK(favouritesSource)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Built before any timing starts: making 100,000 items is not part of a sort.
    (void)library();
    // Takes the benchmark flags out of argv before the registered benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

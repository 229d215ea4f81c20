// The timeline over a library of 100,000 items: grouping by day with the memories (target at
// most 50 ms), and the line packing a resize runs alone (target at most 5 ms). Each reports its
// processor time per run ("cpu_ms": on a shared machine the wall time also counts the waits for a
// core) and that time against std::sort of the same number of integer keys in the same run.
#include "timeline/DayGroups.h"
#include "timeline/Memories.h"
#include "timeline/TimelineLayout.h"
#include "SyntheticLibrary.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>
#include <algorithm>
#include <ctime>
#include <benchmark/benchmark.h>

namespace {

constexpr int libraryItems = SyntheticLibrary::itemCount;
double baselineMs = 0;

const TimelineClock &clock()
{
    return SyntheticLibrary::clock();
}

const QList<MediaItem> &library()
{
    return SyntheticLibrary::items();
}

double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void report(benchmark::State &state, double startCpuMs)
{
    const double ms = (cpuMs() - startCpuMs) / double(state.iterations());
    state.counters["cpu_ms"] = ms;
    state.counters["x_sort"] = ms / baselineMs;
}

// The baseline: 100,000 pairs of integers through std::sort.
double sortKeysMs()
{
    std::vector<std::pair<qint64, qint64>> source;
    QRandomGenerator random(3);
    for (int i = 0; i < libraryItems; ++i)
        source.emplace_back(random.bounded(9000), random.generate64());
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::pair<qint64, qint64>> keys = source;
        const double start = cpuMs();
        std::sort(keys.begin(), keys.end(), std::greater<>());
        best = std::min(best, cpuMs() - start);
        benchmark::DoNotOptimize(keys);
    }
    return best;
}

void groupingAndMemories(benchmark::State &state)
{
    const double start = cpuMs();
    // As the timeline does it: the items' days read once for both.
    for (auto _ : state) {
        const ItemDays days = ItemDays::of(library(), clock().zone);
        const QDate today = clock().today();
        benchmark::DoNotOptimize(groupByDay(library(), days, today));
        benchmark::DoNotOptimize(Memories::of(library(), days, today));
    }
    report(state, start);
}
BENCHMARK(groupingAndMemories)->Unit(benchmark::kMillisecond);

// The two parts on their own, to see which one to work on.
void groupingAlone(benchmark::State &state)
{
    const double start = cpuMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(groupByDay(library(), clock()));
    report(state, start);
}
BENCHMARK(groupingAlone)->Unit(benchmark::kMillisecond);

void memoriesAlone(benchmark::State &state)
{
    const double start = cpuMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(Memories::of(library(), clock()));
    report(state, start);
}
BENCHMARK(memoriesAlone)->Unit(benchmark::kMillisecond);

// A resize: the groups and their heading widths are known; only the lines are packed again,
// with the months the scrubber shows.
void linePackingOnResize(benchmark::State &state)
{
    const QList<TimelineGroup> groups = groupByDay(library(), clock());
    std::vector<double> headingWidths(size_t(groups.size()));
    for (size_t i = 0; i < headingWidths.size(); ++i)
        headingWidths[i] = 7.0 * double(groups[qsizetype(i)].heading.size()) + 4;
    const auto headingWidth = [&headingWidths](qsizetype group) { return headingWidths[size_t(group)]; };
    double width = 1200;
    const double start = cpuMs();
    for (auto _ : state) {
        width = width == 1200 ? 1201 : 1200;
        const TimelineLayout layout = buildLayout(groups, true, headingWidth, 180, width);
        benchmark::DoNotOptimize(layoutMonths(layout, groups));
    }
    report(state, start);
    state.counters["groups"] = double(groups.size());
}
BENCHMARK(linePackingOnResize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    (void)library();
    baselineMs = sortKeysMs();
    std::printf("baseline: std::sort of %d integer pairs takes %.2f ms of processor time\n", libraryItems, baselineMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

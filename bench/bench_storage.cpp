// Reading a folder listing of 10,000 stored files into items, and loading and saving a names
// table of 100,000 entries, against copying the same text as a baseline.
#include "storage/FolderListing.h"
#include "storage/NamesDocument.h"
#include "storage/RandomNames.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int listedFiles = 10'000;
constexpr int tableEntries = 100'000;

const QString folderPath = QStringLiteral("quelvio/data");
const QString folderUrl = QStringLiteral("http://localhost:3000/alice/quelvio/data/");

// The two parts belong together: each file named in the listing text has its entries in the tables
// under its full path.
struct ListingFixture {
    QString turtle;
    NameTables tables;
};

// Built once, on the first call. Both listing benchmarks fetch it before their loops, so building
// is not timed and both handle the same text.
const ListingFixture &listing()
{
    static const ListingFixture fixture = [] {
        ListingFixture built;
        built.turtle = QStringLiteral("@prefix dc: <http://purl.org/dc/terms/>.\n<> a ldp:Container, ldp:BasicContainer, ldp:Resource;\n");
        for (int i = 0; i < listedFiles; ++i) {
            const QString name = RandomNames::storedMediaName(QStringLiteral("photo.jpg"));
            // Both times state the same moment: 1714557600 seconds is 2024-05-01 10:00 UTC. Only
            // the name differs between entries.
            built.turtle += QStringLiteral("<%1> a ldp:Resource, <http://www.w3.org/ns/iana/media-types/text/turtle#Resource>;\n"
                                           "    dc:modified \"2024-05-01T10:00:00.000Z\"^^xsd:dateTime;\n"
                                           "    posix:mtime 1714557600;\n    posix:size 123456.\n")
                                .arg(name);
            // Keyed by folder path and stored name, not by the bare name that stands in the
            // listing.
            built.tables.names.insert(folderPath + u'/' + name, QStringLiteral("Holiday %1.jpg").arg(i));
            built.tables.dates.insert(folderPath + u'/' + name, QStringLiteral("2024-05-01T10:00:00.000"));
        }
        return built;
    }();
    return fixture;
}

// Makes a new table on each call, so callers build it before their timed loop.
NameTables bigTable()
{
    NameTables tables;
    for (int i = 0; i < tableEntries; ++i) {
        const QString path = folderPath + u'/' + RandomNames::storedMediaName(QStringLiteral("a.jpg"));
        tables.names.insert(path, QStringLiteral("Holiday photo number %1.jpg").arg(i));
        tables.dates.insert(path, QStringLiteral("2024-05-01T10:00:00.000"));
    }
    return tables;
}

void copyListingText(benchmark::State &state)
{
    const ListingFixture &fixture = listing();
    for (auto _ : state) {
        QString copy = fixture.turtle;
        // Copying a QString only shares its data. Detaching forces the real copy of the text,
        // without which the baseline would time little more than a reference count.
        copy.detach();
        benchmark::DoNotOptimize(copy.data());
    }
}

void listTenThousandFiles(benchmark::State &state)
{
    const ListingFixture &fixture = listing();
    for (auto _ : state) {
        // The list lives inside the loop body, so freeing the items counts towards the time as
        // well.
        QList<MediaItem> items = FolderListing::itemsOf(fixture.turtle, {folderPath, folderUrl, true}, fixture.tables,
                                                        {MediaKind::photo, MediaKind::video});
        benchmark::DoNotOptimize(items.size());
    }
}

void saveNamesTable(benchmark::State &state)
{
    const NameTables tables = bigTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(NamesDocument::write(tables).size());
}

void loadNamesTable(benchmark::State &state)
{
    // The input is what NamesDocument::write produces, so loading is measured on the same format
    // that saveNamesTable writes.
    const QByteArray stored = NamesDocument::write(bigTable());
    for (auto _ : state)
        benchmark::DoNotOptimize(NamesDocument::parse(stored).names.size());
}

} // namespace

// The baseline uses the same unit as the others, so its time can be set directly beside that of
// listTenThousandFiles.
BENCHMARK(copyListingText)->Unit(benchmark::kMillisecond);
BENCHMARK(listTenThousandFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(saveNamesTable)->Unit(benchmark::kMillisecond);
BENCHMARK(loadNamesTable)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

/*
 * Serves a fixed set of sample media from the application's resources, together with albums,
 * favourites and posters. One table of entries is the root: `items` turns each row into a
 * `MediaItem`, `albums` and `placedVideos` are derived from the same rows, and `read` and `poster`
 * go back from an item to its asset through the stored name. The tables are built on first use and
 * then shared by reference, so pointers into them stay valid while the program runs.
 */
#include "library/DemoLibrary.h"

#include "core/QuelvioError.h"

#include <QtCore/QFile>

namespace DemoLibrary {
namespace {

QDateTime at(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// `buildEntries` copies these lists, so `entries` must not be called first from another file's
// static initialisation, when they may not exist yet.
const QStringList orrin{QStringLiteral("Orrin Vale")};
const QStringList casimir{QStringLiteral("Casimir Dunn")};
const QStringList ansel{QStringLiteral("Ansel Roake")};

// Row order carries over to `items` and to the album paths. Empty braces leave a field unset; an
// empty people list also decides the album, and only a row with both coordinates can be a placed
// video.
QList<DemoEntry> buildEntries()
{
    return {
        {"grand_canyon.jpg", "Grand Canyon, USA.jpg", at(2025, 6, 14, 6, 12), {}, {}, {}, {}},
        {"yosemite.jpg", "Yosemite Valley, USA.jpg", at(2025, 6, 21, 17, 40), {}, {}, {}, {}},
        {"moraine_lake.jpg", "Moraine Lake, Canada.jpg", at(2025, 8, 3, 9, 5), {}, {}, {}, {}},
        {"machu_picchu.jpg", "Machu Picchu, Peru.jpg", at(2024, 5, 14, 8, 30), {}, {}, {}, {}},
        {"perito_moreno.jpg", "Perito Moreno Glacier, Argentina.jpg", at(2024, 2, 2, 7, 45), {}, {}, {}, {}},
        {"iceland_waterfall.jpg", "Waterfall, Iceland.jpg", at(2024, 7, 20, 13, 30), {}, {}, {}, {}},
        {"nordfjord.jpg", "Nordfjord, Norway.jpg", at(2025, 7, 4, 21, 10), {}, {}, {}, {}},
        {"matterhorn.jpg", "Matterhorn, Switzerland.jpg", at(2025, 10, 17, 18, 20), {}, {}, {}, {}},
        {"sahara.jpg", "Sahara Desert, Morocco.jpg", at(2025, 3, 8, 18, 25), {}, {}, {}, {}},
        {"kilimanjaro.jpg", "Kilimanjaro, Tanzania.jpg", at(2025, 9, 12, 6, 50), {}, {}, {}, {}},
        {"mount_fuji.jpg", "Mount Fuji, Japan.jpg", at(2026, 3, 22, 17, 45), {}, {}, {}, {}},
        {"ha_long_bay.jpg", "Ha Long Bay, Vietnam.jpg", at(2026, 4, 11, 15, 0), {}, {}, {}, {}},
        {"great_ocean_road.jpg", "Great Ocean Road, Australia.jpg", at(2026, 1, 2, 19, 55), {}, {}, {}, {}},
        {"kelbrook_birch_building_2023.mp4", "Birch Building, Kelbrook.mp4", at(2023, 10, 12, 15, 0), {},
         QStringLiteral("kelbrook_birch_building_2023_poster.jpg"), -35.2743, 149.1193},
        {"milford_sound.jpg", "Milford Sound, New Zealand.jpg", at(2026, 1, 9, 12, 40), {}, {}, {}, {}},
        {"orrin_vale_2012.jpg", "Orrin Vale, 2012.jpg", at(2012, 11, 19, 10, 10), orrin, {}, {}, {}},
        {"orrin_vale_webb_2016.jpg", "Orrin Vale and the Webb telescope, 2016.jpg", at(2016, 5, 4, 14, 25), orrin, {}, {}, {}},
        {"orrin_vale_2016.jpg", "Orrin Vale, 2016.jpg", at(2016, 11, 28, 13, 35), orrin, {}, {}, {}},
        {"orrin_vale_houston_2017.jpg", "Orrin Vale in Houston, 2017.jpg", at(2017, 6, 21, 11, 5), orrin, {}, {}, {}},
        {"casimir_dunn_2008.jpg", "Casimir Dunn, 2008.jpg", at(2008, 9, 15, 11, 0), casimir, {}, {}, {}},
        {"casimir_dunn_laboratory_2012.jpg", "Casimir Dunn in his laboratory, 2012.jpg", at(2012, 10, 18, 15, 0), casimir, {}, {}, {}},
        {"casimir_dunn_2013.jpg", "Casimir Dunn, 2013.jpg", at(2013, 1, 23, 12, 34), casimir, {}, {}, {}},
        {"ansel_roake_2006.jpg", "Ansel Roake, 2006.jpg", at(2006, 6, 22, 10, 0), ansel, {}, {}, {}},
        {"ansel_roake_2008.jpg", "Ansel Roake, 2008.jpg", at(2008, 9, 23, 10, 0), ansel, {}, {}, {}},
        {"ansel_roake_2009.jpg", "Ansel Roake, 2009.jpg", at(2009, 4, 28, 10, 0), ansel, {}, {}, {}},
    };
}

// The path form "demo/" plus file name must match the strings in `favourites` and `albums`, and
// the address prefix is what `isDemoItem` tests.
MediaItem itemOf(const DemoEntry &entry)
{
    return MediaItem({
        .name = entry.label,
        .storedName = entry.fileName,
        .path = QStringLiteral("demo/") + entry.fileName,
        .url = urlPrefix + entry.fileName,
        .modified = entry.date,
        .taken = entry.date,
    });
}

// Null for an item that is not in the table. File names act as the key, so they must be unique:
// the first match wins.
const DemoEntry *entryOf(const MediaItem &item)
{
    for (const DemoEntry &entry : entries()) {
        if (entry.fileName == item.storedName())
            return &entry;
    }
    return nullptr;
}

QByteArray readAsset(const QString &fileName)
{
    QFile file(QStringLiteral(":/assets/demo/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw QuelvioError(QStringLiteral("The asset assets/demo/%1 could not be read: %2").arg(fileName, file.errorString()));
    return file.readAll();
}

} // namespace

const QList<DemoEntry> &entries()
{
    static const QList<DemoEntry> all = buildEntries();
    return all;
}

const QList<MediaItem> &items()
{
    // Built in entry order without skipping a row, so index i names the same sample in both lists;
    // `placedVideos` depends on it.
    static const QList<MediaItem> all = [] {
        QList<MediaItem> built;
        built.reserve(entries().size());
        for (const DemoEntry &entry : entries())
            built.append(itemOf(entry));
        return built;
    }();
    return all;
}

bool isDemoItem(const MediaItem &item)
{
    return item.url().startsWith(urlPrefix);
}

const QSet<QString> &favourites()
{
    static const QSet<QString> paths{"demo/mount_fuji.jpg", "demo/matterhorn.jpg", "demo/milford_sound.jpg",
                                     "demo/great_ocean_road.jpg"};
    return paths;
}

const QList<DemoAlbum> &albums()
{
    static const QList<DemoAlbum> all = [] {
        DemoAlbum world{QStringLiteral("Around the World"), {}};
        DemoAlbum laureates{QStringLiteral("Nobel Laureates"), {}};
        // Every entry lands in exactly one album: with people named in the second, without in the
        // first.
        for (const DemoEntry &entry : entries())
            (entry.people.isEmpty() ? world : laureates).paths.append(QStringLiteral("demo/") + entry.fileName);
        return QList<DemoAlbum>{world, laureates};
    }();
    return all;
}

QList<MediaItem> placedVideos()
{
    QList<MediaItem> placed;
    for (qsizetype i = 0; i < entries().size(); ++i) {
        const DemoEntry &entry = entries()[i];
        // The coordinates are tested for being set, not for their value, so 0.0 would still count
        // as a place.
        if (items()[i].isVideo() && entry.latitude && entry.longitude)
            placed.append(items()[i]);
    }
    return placed;
}

QString resourcePathOf(const QString &assetUrl)
{
    // Cuts the first six characters without comparing them, so the caller must pass an address
    // beginning with "asset:".
    return QStringLiteral(":/") + assetUrl.mid(QStringLiteral("asset:").size());
}

QByteArray read(const MediaItem &item)
{
    return readAsset(item.storedName());
}

std::optional<QByteArray> poster(const MediaItem &item)
{
    const DemoEntry *entry = entryOf(item);
    // An unknown item and an entry without a poster both give no value; a poster that is named but
    // missing throws.
    if (!entry || !entry->poster)
        return std::nullopt;
    return readAsset(*entry->poster);
}

} // namespace DemoLibrary

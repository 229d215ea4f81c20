/*
 * Keeps the display choices in memory and mirrors them to the settings store as text names and a
 * number. load() asks for all the keys at once and keeps the current value wherever a stored one
 * is not recognised. The setters end in change(), which updates the field, signals and then
 * writes. The name tables are indexed by enum value, so one table serves both directions.
 */
#include "shell/ViewPrefs.h"

#include "core/SettingsStore.h"

#include <algorithm>
#include <array>

namespace {

// Position ties each name to its enumerator in the header: "dateAscending" is at index 2 and is
// enumerator 2. These strings are also what gets stored, so a renamed entry no longer matches
// settings saved earlier.
constexpr std::array viewModeNames{"grid", "list"};
constexpr std::array sortOptionNames{"nameAscending", "nameDescending", "dateAscending", "dateDescending"};
constexpr std::array tileSizeNames{"small", "medium", "large"};

// Searches the table and casts the index to the enum, which holds only while enumerators count up
// from 0: "list" is found at 1 and gives MediaViewMode::list. An unknown or empty name gives
// nullopt.
template <typename Enum, size_t N>
std::optional<Enum> valueNamed(const std::array<const char *, N> &names, const QString &name)
{
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1StringView(names[i]))
            return Enum(i);
    }
    return std::nullopt;
}

} // namespace

const QList<int> &ViewPrefs::pageSizes()
{
    static const QList<int> sizes{20, 50, 100, 200};
    return sizes;
}

int ViewPrefs::tileSide() const
{
    switch (m_tileSize) {
    case MediaTileSize::small:
        return 120;
    case MediaTileSize::medium:
        return 180;
    case MediaTileSize::large:
        return 260;
    }
    return 180;
}

QString ViewPrefs::viewModeName() const { return QLatin1StringView(viewModeNames[size_t(m_viewMode)]); }
QString ViewPrefs::sortOptionName() const { return QLatin1StringView(sortOptionNames[size_t(m_sortOption)]); }
QString ViewPrefs::tileSizeName() const { return QLatin1StringView(tileSizeNames[size_t(m_tileSize)]); }

QCoro::Task<> ViewPrefs::load()
{
    // The object may be destroyed while the settings are read; the pointer then turns null and no
    // member is touched.
    QPointer<ViewPrefs> self(this);
    // Built before the co_await: g++ 12 cannot keep an initializer list alive across one.
    QStringList keys;
    keys << QLatin1StringView(viewModeKey) << QLatin1StringView(sortOptionKey) << QLatin1StringView(tileSizeKey)
         << QLatin1StringView(itemsPerPageKey);
    const QVariantMap stored = co_await readSettings(keys);
    if (!self)
        co_return;
    if (auto mode = valueNamed<MediaViewMode>(viewModeNames, stored.value(QLatin1StringView(viewModeKey)).toString()))
        m_viewMode = *mode;
    if (auto option = valueNamed<MediaSortOption>(sortOptionNames, stored.value(QLatin1StringView(sortOptionKey)).toString()))
        m_sortOption = *option;
    if (auto size = valueNamed<MediaTileSize>(tileSizeNames, stored.value(QLatin1StringView(tileSizeKey)).toString()))
        m_tileSize = *size;
    // toInt() gives 0 with isNumber false for a missing or non-numeric value. A stored 30 is a
    // number but not an offered size, so it is ignored too.
    bool isNumber = false;
    const int perPage = stored.value(QLatin1StringView(itemsPerPageKey)).toInt(&isNumber);
    if (isNumber && pageSizes().contains(perPage))
        m_itemsPerPage = perPage;
    // The fields were assigned directly, not through the setters, so loading writes nothing back
    // and signals once for all of them.
    emit changed();
}

template <typename T> void ViewPrefs::change(T &field, T value, const char *key, const QVariant &stored)
{
    // Setting the current value again causes neither a signal nor a write.
    if (field == value)
        return;
    field = value;
    emit changed();
    writeSetting(QLatin1StringView(key), stored);
}

void ViewPrefs::setViewMode(MediaViewMode mode)
{
    // The enum value indexes the table directly, so it must be one of the declared enumerators.
    change(m_viewMode, mode, viewModeKey, QLatin1StringView(viewModeNames[size_t(mode)]));
}

void ViewPrefs::setSortOption(MediaSortOption option)
{
    change(m_sortOption, option, sortOptionKey, QLatin1StringView(sortOptionNames[size_t(option)]));
}

void ViewPrefs::setTileSize(MediaTileSize size)
{
    change(m_tileSize, size, tileSizeKey, QLatin1StringView(tileSizeNames[size_t(size)]));
}

void ViewPrefs::stepTileSize(int step)
{
    const int last = int(tileSizeNames.size()) - 1;
    // Only the sign of step counts: from medium (1), a step of 5 gives large (2). At large the
    // clamp returns 2 again and change() does nothing.
    setTileSize(MediaTileSize(std::clamp(int(m_tileSize) + (step > 0 ? 1 : step < 0 ? -1 : 0), 0, last)));
}

void ViewPrefs::setItemsPerPage(int count)
{
    if (pageSizes().contains(count))
        change(m_itemsPerPage, count, itemsPerPageKey, count);
}

void ViewPrefs::setViewModeName(const QString &name)
{
    if (auto mode = valueNamed<MediaViewMode>(viewModeNames, name))
        setViewMode(*mode);
}

void ViewPrefs::setSortOptionName(const QString &name)
{
    if (auto option = valueNamed<MediaSortOption>(sortOptionNames, name))
        setSortOption(*option);
}

void ViewPrefs::setTileSizeName(const QString &name)
{
    if (auto size = valueNamed<MediaTileSize>(tileSizeNames, name))
        setTileSize(*size);
}

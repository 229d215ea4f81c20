/*
 * Offers the same preferences twice, as enums for C++ and as names for QML, both backed by the
 * same fields. The properties share one changed signal, so a change to any of them makes QML
 * bindings re-read the others as well. The fields start with the defaults below until load()
 * replaces them with recognised stored values.
 */
#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The numeric values index the name tables in ViewPrefs.cpp. A new enumerator needs its name at
// the same position there.
enum class MediaViewMode { grid, list };
enum class MediaSortOption { nameAscending, nameDescending, dateAscending, dateDescending };
enum class MediaTileSize { small, medium, large };

// How the browser shows items; kept in the local settings so the choice survives restarts.
// QML sees each value by its stored name ("grid", "dateDescending", …).
class ViewPrefs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
    Q_PROPERTY(QString viewMode READ viewModeName WRITE setViewModeName NOTIFY changed)
    Q_PROPERTY(QString sortOption READ sortOptionName WRITE setSortOptionName NOTIFY changed)
    Q_PROPERTY(QString tileSize READ tileSizeName WRITE setTileSizeName NOTIFY changed)
    Q_PROPERTY(int tileSide READ tileSide NOTIFY changed)
    Q_PROPERTY(int itemsPerPage READ itemsPerPage WRITE setItemsPerPage NOTIFY changed)
public:
    // Each key is used for both reading and writing; changing one leaves the saved value behind
    // and the default in force.
    static constexpr const char *viewModeKey = "quelvio.viewMode";
    static constexpr const char *sortOptionKey = "quelvio.sortOption";
    static constexpr const char *tileSizeKey = "quelvio.tileSize";
    static constexpr const char *itemsPerPageKey = "quelvio.itemsPerPage";

    using QObject::QObject;

    [[nodiscard]] MediaViewMode viewMode() const { return m_viewMode; }
    [[nodiscard]] MediaSortOption sortOption() const { return m_sortOption; }
    [[nodiscard]] MediaTileSize tileSize() const { return m_tileSize; }
    [[nodiscard]] int itemsPerPage() const { return m_itemsPerPage; }
    // Derived from the tile size (120, 180 or 260) and never stored itself.
    [[nodiscard]] int tileSide() const;

    [[nodiscard]] QString viewModeName() const;
    [[nodiscard]] QString sortOptionName() const;
    [[nodiscard]] QString tileSizeName() const;

    [[nodiscard]] static const QList<int> &pageSizes();

    // Values read here replace whatever the fields hold when the read completes.
    QCoro::Task<> load();
    void setViewMode(MediaViewMode mode);
    void setSortOption(MediaSortOption option);
    void setTileSize(MediaTileSize size);
    void setItemsPerPage(int count);
    void setViewModeName(const QString &name);
    void setSortOptionName(const QString &name);
    void setTileSizeName(const QString &name);
    // One size bigger (step > 0) or smaller, staying within the sizes there are.
    Q_INVOKABLE void stepTileSize(int step);

signals:
    void changed();

private:
    template <typename T> void change(T &field, T value, const char *key, const QVariant &stored);

    MediaViewMode m_viewMode = MediaViewMode::grid;
    MediaSortOption m_sortOption = MediaSortOption::nameAscending;
    MediaTileSize m_tileSize = MediaTileSize::medium;
    // Has to be one of pageSizes(), the only counts that load() and setItemsPerPage() accept.
    int m_itemsPerPage = 20;
};

#pragma once

#include "core/Attempt.h"
#include "browser/AlbumListModel.h"
#include "browser/LibrarySection.h"
#include "library/MediaItem.h"
#include "library/MediaItemModel.h"
#include "shell/ModelSet.h"
#include "timeline/TimelineContent.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The state of one browser page (library, favourites, albums or videos): where its items come
// from, how they are sorted and paged, and what is selected. Lives as long as its page.
class MediaBrowserState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ModelSet *models READ models WRITE setModels REQUIRED)
    Q_PROPERTY(LibrarySection::Section section READ section WRITE setSection NOTIFY changed REQUIRED)
    Q_PROPERTY(QString rootPath READ rootPath NOTIFY changed)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY changed)
    Q_PROPERTY(bool demo READ demo NOTIFY changed)
    Q_PROPERTY(bool loading READ loadingShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorShown NOTIFY changed)
    Q_PROPERTY(bool multiSelect READ multiSelect WRITE setMultiSelect NOTIFY changed)
    Q_PROPERTY(bool dropHover READ dropHover WRITE setDropHover NOTIFY changed)
    Q_PROPERTY(bool timeline READ usesTimeline NOTIFY changed)
    Q_PROPERTY(bool paged READ paged NOTIFY changed)
    Q_PROPERTY(int page READ shownPage WRITE setPage NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    // The page index of the item the keyboard acts on; -1 when none is on this page.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(MediaItemModel *pageItems READ pageItems CONSTANT)
    Q_PROPERTY(TimelineContent *timelineContent READ timelineContent CONSTANT)
    Q_PROPERTY(QStringList breadcrumbLabels READ breadcrumbLabels NOTIFY changed)
    Q_PROPERTY(bool hasAlbums READ hasAlbums NOTIFY changed)
    Q_PROPERTY(AlbumListModel *albumList READ albumList CONSTANT)
    Q_PROPERTY(QString openAlbum READ openAlbumKey NOTIFY changed)
public:
    explicit MediaBrowserState(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    [[nodiscard]] ModelSet *models() const { return m_models; }
    void setModels(ModelSet *models) { m_models = models; }
    [[nodiscard]] LibrarySection::Section section() const { return m_section; }
    void setSection(LibrarySection::Section section) { m_section = LibrarySection::fromStoredIndex(section); }

    [[nodiscard]] const QString &rootPath() const { return m_rootPath; }
    [[nodiscard]] const QString &currentPath() const { return m_currentPath; }
    [[nodiscard]] const QList<MediaItem> &items() const { return m_items; }
    [[nodiscard]] const QSet<QString> &selection() const { return m_selection; }
    [[nodiscard]] bool demo() const { return m_demo; }
    [[nodiscard]] bool multiSelect() const { return m_multiSelect; }
    [[nodiscard]] bool dropHover() const { return m_dropHover; }
    [[nodiscard]] int anchorIndex() const { return m_anchorIndex; }
    [[nodiscard]] const std::optional<QString> &focusedUrl() const { return m_focusedUrl; }

    // Read-only views the screen draws.
    [[nodiscard]] QList<MediaItem> sourceList() const;
    [[nodiscard]] const QList<MediaItem> &sortedList() const { return m_sorted; }
    [[nodiscard]] QList<MediaItem> sortedFiles() const;
    [[nodiscard]] QList<MediaItem> selectedItems() const;
    [[nodiscard]] bool usesTimeline() const;
    [[nodiscard]] bool paged() const;
    [[nodiscard]] bool loadingShown() const;
    [[nodiscard]] QString errorShown() const;
    [[nodiscard]] QStringList breadcrumbSegments() const;
    [[nodiscard]] QStringList breadcrumbLabels() const;
    [[nodiscard]] int shownPage() const;
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] int total() const { return int(m_sorted.size()); }
    [[nodiscard]] int selectedCount() const { return int(m_selection.size()); }
    [[nodiscard]] MediaItemModel *pageItems() { return &m_pageItems; }
    // The groups and memories of the timeline; pageItems() holds its items in the same order.
    [[nodiscard]] TimelineContent *timelineContent() { return &m_timeline; }
    [[nodiscard]] bool hasAlbums() const;
    [[nodiscard]] AlbumListModel *albumList() { return &m_albumList; }
    [[nodiscard]] const std::optional<QString> &openAlbum() const { return m_openAlbum; }
    [[nodiscard]] QString openAlbumKey() const { return m_openAlbum.value_or(QString()); }
    void setOpenAlbum(const std::optional<QString> &key);
    // The library's items at these addresses, in the order given; unknown ones are left out.
    [[nodiscard]] QList<MediaItem> itemsAt(const QStringList &urls) const;
    // Takes the items out of the selection.
    void deselect(const QList<MediaItem> &items);

    QCoro::Task<> start();
    QCoro::Task<> reload(bool force = false);
    Q_INVOKABLE void requestReload(bool force) { reload(force); }
    Q_INVOKABLE void openFolder(const QString &path);
    Q_INVOKABLE void openLevel(int level);
    Q_INVOKABLE bool isSelected(const QString &url) const { return m_selection.contains(url); }
    Q_INVOKABLE void tap(int pageIndex, bool shift);
    // A folder opens; a file asks for its preview.
    Q_INVOKABLE void activate(int pageIndex);
    // The first selected file of the page, or -1.
    Q_INVOKABLE int firstSelectedFile() const;
    // The selected items on this page, in page order; for the toolbar's heart.
    Q_INVOKABLE void toggleSelectedFavourites();
    Q_INVOKABLE void clearSelection();
    // Desktop selection: Ctrl+click toggles one item (and turns multi-select on), a rubber band
    // selects the items it touches, Ctrl+A selects the whole page.
    Q_INVOKABLE void toggleAt(int pageIndex);
    Q_INVOKABLE void selectIndexes(const QList<int> &pageIndexes, bool keep);
    Q_INVOKABLE void selectAll();
    // Arrow keys: the current item moves by `step` on the page and becomes the only selected one,
    // or with Shift the range from the anchor to it is selected.
    Q_INVOKABLE void moveCurrent(int step, bool extend);
    [[nodiscard]] int currentIndex() const;
    Q_INVOKABLE void toggleFavourite(int pageIndex);
    // A tap on a tile of an album's strip: the album opens, and the tap selects within its items.
    Q_INVOKABLE void tapInAlbum(const QString &key, const QString &url, bool shift);
    // The heart of one item, or of the toolbar's selection.
    Q_INVOKABLE void toggleFavouriteOf(const QString &url);
    void toggleFavourites(const QList<MediaItem> &items);
    void setPage(int page);
    void setMultiSelect(bool on);
    void setDropHover(bool hover);

signals:
    void changed();
    // A file of the page is to be shown full size (double click, Enter, Space, Preview).
    void previewRequested(int index);
    // Hearts could not be written and are back as they were; the text says why.
    void favouritesSaveFailed(const QString &errorText);

private:
    QCoro::Task<> reloadLibrary();
    QCoro::Task<> reloadFromIndex(bool force);
    void readWholeAlbum();
    void pruneSelection(const QList<MediaItem> &present);
    void tapWithin(const QList<MediaItem> &range, int index, bool shift);
    void refreshFlags();
    [[nodiscard]] bool itemFlag(const MediaItem &item, MediaItemModel::Role role) const;
    void recompute();
    [[nodiscard]] QList<MediaItem> memorySource(const QList<MediaItem> &files) const;
    void connectModels();

    QPointer<ModelSet> m_models;
    // The newest reload; an older one that answers late changes nothing.
    Attempts m_reloads{this};
    LibrarySection::Section m_section = LibrarySection::Library;
    QString m_rootPath;
    QString m_currentPath;
    QList<MediaItem> m_items;
    QSet<QString> m_selection;
    std::optional<QString> m_openAlbum;
    bool m_multiSelect = false;
    std::optional<QString> m_focusedUrl;
    int m_anchorIndex = 0;
    int m_page = 0;
    bool m_loading = true;
    QString m_errorText;
    bool m_demo = false;
    bool m_dropHover = false;

    QList<MediaItem> m_sorted;
    MediaItemModel m_pageItems;
    AlbumListModel m_albumList;
    TimelineContent m_timeline;
};

#pragma once

#include "browser/MediaBrowserActions.h"
#include "browser/MediaBrowserState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class PodMediaOps;

// The commands of a browser page on its selection: what the toolbar shows for it, and the work of
// renaming, duplicating, deleting and downloading. The page's dialogs ask and report; each
// operation ends by calling `done` with the title and text of what failed (empty when nothing did).
class MediaActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaBrowserState *browserState READ browserState WRITE setBrowserState NOTIFY changed REQUIRED)
    // Asks for the security key on this page's behalf.
    Q_PROPERTY(MediaBrowserActions *importActions READ importActions WRITE setImportActions REQUIRED)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(int selectedFiles READ selectedFiles NOTIFY changed)
    Q_PROPERTY(bool allFavourite READ allFavourite NOTIFY changed)
    Q_PROPERTY(bool anyShared READ anyShared NOTIFY changed)
    Q_PROPERTY(bool canRemoveFromAlbum READ canRemoveFromAlbum NOTIFY changed)
    Q_PROPERTY(bool showSort READ showSort NOTIFY changed)
    Q_PROPERTY(QStringList toolbar READ toolbar NOTIFY changed)
    Q_PROPERTY(QStringList moreMenu READ moreMenu NOTIFY changed)
    Q_PROPERTY(QString sortOption READ sortOption NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    // Shown in a working dialog while not empty.
    Q_PROPERTY(QString working READ working NOTIFY workingChanged)
public:
    explicit MediaActions(QObject *parent = nullptr);
    ~MediaActions() override;

    [[nodiscard]] MediaBrowserState *browserState() const { return m_state; }
    void setBrowserState(MediaBrowserState *state);
    [[nodiscard]] MediaBrowserActions *importActions() const { return m_importActions; }
    void setImportActions(MediaBrowserActions *actions) { m_importActions = actions; }

    [[nodiscard]] int selectedCount() const;
    [[nodiscard]] int selectedFiles() const;
    [[nodiscard]] bool allFavourite() const;
    [[nodiscard]] bool anyShared() const;
    [[nodiscard]] bool canRemoveFromAlbum() const;
    [[nodiscard]] bool showSort() const;
    [[nodiscard]] QStringList toolbar() const;
    [[nodiscard]] QStringList moreMenu() const;
    [[nodiscard]] QString sortOption() const;
    [[nodiscard]] QString sortLabel() const;
    [[nodiscard]] const QString &working() const { return m_working; }

    Q_INVOKABLE QString tooltip(const QString &control, const QString &label) const;
    Q_INVOKABLE QString sortLabelOf(const QString &option) const;
    // Text from data, safe inside a Markdown tooltip.
    Q_INVOKABLE QString escaped(const QString &text) const;
    // In demonstration mode, says why the action needs a log-in and answers true.
    Q_INVOKABLE bool refusedInDemo(const QString &action);

    // { name, isFolder } of the item a rename would act on; empty when none.
    Q_INVOKABLE QVariantMap renameTarget() const;
    Q_INVOKABLE void rename(const QString &newName, const QJSValue &done);
    Q_INVOKABLE void duplicate(const QJSValue &done);
    // { title, message } of the question asked before deleting the selection; empty when none.
    Q_INVOKABLE QVariantMap deleteQuestion() const;
    Q_INVOKABLE void deleteSelected(const QJSValue &done);
    // The selection into the library folder, item by item, saying how far it has got.
    Q_INVOKABLE void moveSelected(const QString &folder, const QJSValue &done);
    // The originals of the items (an address, a list of addresses, or the selection when empty),
    // each saved where the user says; a folder with everything inside it.
    Q_INVOKABLE void download(const QVariant &items = {});
    // The answer to saveLocationWanted; an empty location cancels the whole download.
    Q_INVOKABLE void saveLocationChosen(const QUrl &location);
    // Saved in the view preferences; the browser goes back to its first page.
    Q_INVOKABLE void sort(const QString &option);
    Q_INVOKABLE void refresh();

signals:
    void changed();
    void workingChanged();
    void message(const QString &title, const QString &text);
    // Where to save: a file (suggested: its address in the downloads folder) or a folder.
    void saveLocationWanted(const QString &title, const QUrl &suggested, bool folder);
    void saveLocationAnswered(const QUrl &location);

private:
    [[nodiscard]] std::unique_ptr<PodMediaOps> ops() const;
    void setWorking(const QString &text);
    void finish(QCoro::Task<QStringList> task, const QJSValue &done);
    QCoro::Task<bool> unlocked();
    QCoro::Task<QStringList> renamed(MediaItem item, QString newName);
    QCoro::Task<QStringList> duplicated(QList<MediaItem> files);
    QCoro::Task<QStringList> deleted(QList<MediaItem> items);
    QCoro::Task<QStringList> moved(QList<MediaItem> items, QString folder);
    QCoro::Task<> downloaded(QList<MediaItem> items);
    void reloadAfterChange();

    QPointer<MediaBrowserState> m_state;
    QPointer<MediaBrowserActions> m_importActions;
    QString m_working;
    bool m_downloading = false;
};

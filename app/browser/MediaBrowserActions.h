#pragma once

#include "browser/MediaBrowserState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcoro/qcorotask.h>

class MediaImporter;
struct ImportEntry;

// The import actions of a browser page: files dropped on it or picked for it go into the folder
// it shows, with one progress dialog for the batch and one closing report. The dialogs are the
// page's; this says what they show.
class MediaBrowserActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaBrowserState *browserState READ browserState WRITE setBrowserState REQUIRED)
    Q_PROPERTY(bool dropEnabled READ dropEnabled NOTIFY dropEnabledChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importChanged)
    Q_PROPERTY(bool cancelling READ cancelling NOTIFY importChanged)
    Q_PROPERTY(int importFinished READ importFinished NOTIFY importChanged)
    Q_PROPERTY(int importTotal READ importTotal NOTIFY importChanged)
    // Reading and rendering count for half of each file, storing for the other half.
    Q_PROPERTY(double importProgress READ importProgress NOTIFY importChanged)
public:
    explicit MediaBrowserActions(QObject *parent = nullptr);
    ~MediaBrowserActions() override;

    [[nodiscard]] MediaBrowserState *browserState() const { return m_browserState; }
    void setBrowserState(MediaBrowserState *state);
    [[nodiscard]] bool dropEnabled() const;
    [[nodiscard]] bool importing() const { return bool(m_importer); }
    [[nodiscard]] bool cancelling() const;
    [[nodiscard]] int importFinished() const { return m_finished; }
    [[nodiscard]] int importTotal() const { return m_total; }
    [[nodiscard]] double importProgress() const;

    // Whether the drag carries anything that could be added: files of this computer only.
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl> &urls) const;
    Q_INVOKABLE void dropFiles(const QList<QUrl> &urls);
    // Asked before the file picker opens; says why when the folder cannot take files.
    Q_INVOKABLE bool folderIsWritable();
    Q_INVOKABLE void addFiles(const QList<QUrl> &urls);
    Q_INVOKABLE void cancelImport();
    // The security key prompt this asked for was closed, with or without a key.
    Q_INVOKABLE void securityKeyPromptClosed() { emit keyPromptClosed(); }
    // Asks for the security key when it is not unlocked yet; whether the pod keys can be used.
    QCoro::Task<bool> ensureSecurityKey();

signals:
    void dropEnabledChanged();
    void importChanged();
    // An error dialog of the page.
    void message(const QString &title, const QString &text);
    void securityKeyWanted();
    void keyPromptClosed();

private:
    QCoro::Task<> dropped(QList<QUrl> urls);
    QCoro::Task<> upload(QList<ImportEntry> entries);

    QPointer<MediaBrowserState> m_browserState;
    std::shared_ptr<MediaImporter> m_importer;
    int m_finished = 0;
    int m_prepared = 0;
    int m_total = 0;
};

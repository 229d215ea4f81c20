#pragma once

#include "browser/MediaBrowserState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The folders of the library the selection can be moved into, one level at a time from the
// library's own folder. The folders the items are in, and the moved folders with everything in
// them, are shown but cannot be chosen.
class MoveTargets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaBrowserState *browserState READ browserState WRITE setBrowserState REQUIRED)
    // The folder shown, and the names leading to it from the library.
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QStringList crumbs READ crumbs NOTIFY changed)
    // { name, path, enabled, itemsHere } of each folder inside, by name; a folder not enabled
    // cannot be opened, and one the items are in cannot be moved into.
    Q_PROPERTY(QVariantList folders READ folders NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canMoveHere READ canMoveHere NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    explicit MoveTargets(QObject *parent = nullptr);

    [[nodiscard]] MediaBrowserState *browserState() const { return m_state; }
    void setBrowserState(MediaBrowserState *state) { m_state = state; }
    [[nodiscard]] QString path() const { return m_trail.isEmpty() ? QString() : m_trail.constLast().path; }
    [[nodiscard]] QStringList crumbs() const;
    [[nodiscard]] const QVariantList &folders() const { return m_folders; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool canMoveHere() const { return !path().isEmpty() && allowed(path()); }
    [[nodiscard]] int count() const { return int(m_moving.size()); }

    // Takes the browser's selection and shows the library's own folder.
    Q_INVOKABLE void start();
    Q_INVOKABLE void openFolder(const QString &path, const QString &name);
    // 0 is the library's own folder.
    Q_INVOKABLE void openLevel(int level);

signals:
    void changed();

private:
    struct Step {
        QString path;
        QString name;
    };
    [[nodiscard]] bool allowed(const QString &folder) const;
    void list();
    QCoro::Task<> listed(QString folder, int generation);

    QPointer<MediaBrowserState> m_state;
    QList<Step> m_trail;
    QStringList m_moving;
    QSet<QString> m_sources;
    QStringList m_movedFolders;
    QVariantList m_folders;
    QString m_error;
    bool m_loading = false;
    int m_generation = 0;
};

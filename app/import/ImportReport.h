#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>
#include <utility>

// What one import did: the files that were not added and why, the files stored under another
// name, and how many were added.
struct ImportReport {
    // Entry name and reason, in the order of the entries.
    QList<std::pair<QString, QString>> failures;
    // Entry name and the name given.
    QList<std::pair<QString, QString>> renamings;
    // Files stored without a picture (damaged, cut short, too large): entry name and why.
    QList<std::pair<QString, QString>> unreadable;
    // The stored paths of the files added, in order.
    QStringList added;
    // Entries whose very bytes a file of the same name in the folder holds already (stored by an
    // import that was stopped): not stored again.
    QStringList alreadyThere;
    // Entries not started because the import was cancelled.
    int skipped = 0;
};

// The title and text of a message dialog.
struct ImportMessage {
    QString title;
    QString text;
};

namespace ImportMessages {

inline const QString unsupported = QStringLiteral("not a photo or video Quelvio supports");

// The closing dialog of an import, none when everything went in under its own name.
[[nodiscard]] std::optional<ImportMessage> closing(const ImportReport &report);
// Dropped folders are not imported; the dialog names them (their last path segment).
[[nodiscard]] ImportMessage foldersRefused(const QStringList &folderNames);
// The demonstration library is not stored anywhere: `action` says what needs a login.
[[nodiscard]] ImportMessage demoRefused(const QString &action);
// A folder whose name has to be escaped in an address cannot be written to.
[[nodiscard]] ImportMessage unsafeFolder(const QString &segment);

} // namespace ImportMessages

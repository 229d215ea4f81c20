/*
 * Passes names on to NameRules and turns its optional message into plain text for QML.
 */
#include "browser/NameChecks.h"

#include "storage/NameRules.h"

QString NameChecks::albumName(const QString &name, const QString &currentName, const QStringList &existingNames) const
{
    return NameRules::validateAlbumName(name, currentName, existingNames).value_or(QString());
}

QString NameChecks::itemName(const QString &name, bool isFolder, const QString &formerName) const
{
    // For a folder, formerName is ignored, whatever the caller passes.
    const std::optional<QString> former = isFolder ? std::nullopt : std::optional<QString>(formerName);
    return NameRules::validateName(name, isFolder, former).value_or(QString());
}

/*
 * Supplies the application's version and page addresses, and builds the invitation text from the
 * name and address.
 */
#include "shell/AppInfo.h"

#include <QtCore/QCoreApplication>

// Empty until quelvioAppStart() has set it, which it does before any QML loads.
QString AppInfo::version() const { return QCoreApplication::applicationVersion(); }
QString AppInfo::projectUrl() const { return QStringLiteral(QUELVIO_PROJECT_URL); }
QString AppInfo::changelogUrl() const { return QStringLiteral(QUELVIO_CHANGELOG_URL); }
QString AppInfo::installersUrl() const { return QStringLiteral(QUELVIO_INSTALLERS_URL); }
QString AppInfo::appUrl() const { return QStringLiteral(QUELVIO_APP_URL); }

QString AppInfo::inviteSubject() const
{
    return QStringLiteral("Try the Quelvio app on your Solid Pod");
}

QString AppInfo::inviteMessage() const
{
    // replace() changes every occurrence, so both {appName} marks are filled; the address goes in
    // last and is not itself searched for {appName}.
    return QStringLiteral("You might like to try the {appName} app, available online here:\n\n{appUrl}\n\nSigning into "
                          "{appName} will set up your data vault so you can keep your photos\nand videos privately in "
                          "your own Pod and share them with other Solid users.\n\n")
        .replace(QStringLiteral("{appName}"), name())
        .replace(QStringLiteral("{appUrl}"), appUrl());
}

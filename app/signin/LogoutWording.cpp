/*
 * Words the logout question and its failure message. A WebID that can be parsed names the user and
 * the pod host; otherwise the question names the app. The shorter overloads fill in the running
 * application's name.
 */
#include "signin/LogoutWording.h"

#include "signin/WebIdParts.h"

#include <QtCore/QCoreApplication>

QString LogoutWording::question(const QString &webId, const QString &appName)
{
    if (const std::optional<WebIdParts> parts = WebIdParts::parse(webId))
        return QStringLiteral("Logout %1 from %2?").arg(parts->userName, parts->podHost);
    // Raises only the first letter, and an empty name stays empty.
    const QString name = appName.left(1).toUpper() + appName.mid(1);
    return QStringLiteral("Logout from the remote Solid Server for %1?").arg(name);
}

QString LogoutWording::failure(const QString &appName)
{
    return QStringLiteral("Unable to logging out the %1, please try again later").arg(appName);
}

QString LogoutWording::question(const QString &webId) const
{
    return question(webId, QCoreApplication::applicationName());
}

QString LogoutWording::failure() const
{
    return failure(QCoreApplication::applicationName());
}

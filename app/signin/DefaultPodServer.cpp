/*
 * Answers the address property with the default server from SignInSettings.
 */
#include "signin/DefaultPodServer.h"

#include "signin/SignInSettings.h"

QString DefaultPodServer::address() const
{
    return SignInSettings::defaultServer();
}

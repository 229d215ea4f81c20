#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <qcoro/qcorotask.h>
#include <memory>

class PodHttpClient;

// The endpoints an OpenID provider advertises in its discovery document.
struct OidcProvider {
    QString issuer;
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    QUrl registrationEndpoint;
    QUrl pushedAuthorizationRequestEndpoint;
    QUrl endSessionEndpoint;
    QUrl revocationEndpoint;
    // The values of the authorization request's "prompt" it takes; empty when it does not say.
    QStringList promptValues;

    // Reads <issuer>/.well-known/openid-configuration; throws when it is missing or malformed.
    static QCoro::Task<OidcProvider> discover(std::shared_ptr<PodHttpClient> http, QString issuer);
};

#pragma once

#include "pod/flows/OidcProvider.h"
#include "pod/flows/OidcTokens.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class BrowserHandOff;
class LoopbackListener;
class DpopKeyManager;
class PodHttpClient;
class ServerClock;

// One authorization code sign-in with PKCE: the request (pushed first when the provider offers
// it), the browser, the redirect with its checks, and the code exchange bound to the DPoP key.
class AuthorizationCodeFlow {
public:
    struct Request {
        OidcProvider provider;
        QString clientId;
        QString redirectUri;
        QStringList scopes;
    };

    // The flow keeps the key pair and the client it was given for its whole run, whatever the
    // engine does with its own meanwhile; the clock must outlive the flow.
    AuthorizationCodeFlow(Request request, std::shared_ptr<const DpopKeyManager> keys, const ServerClock &clock,
                          std::shared_ptr<PodHttpClient> http);

    // Throws SolidAuthTokenException when the user refuses, the redirect does not match this
    // sign-in, or the exchange fails; PodError when the sign-in is cancelled.
    QCoro::Task<OidcTokens> run(BrowserHandOff &browser, LoopbackListener &listener);
    // Ends a running sign-in: a redirect that arrives later is ignored.
    void cancel();

    // The checks on the redirect; throws as run() does. Returns the code.
    [[nodiscard]] QString codeFrom(const QUrl &redirect) const;
    [[nodiscard]] QByteArray codeChallenge() const;
    [[nodiscard]] const QString &state() const { return m_state; }

    // How the request asks the provider to let the user choose the account, of the prompt values
    // it takes: a browser still signed in would otherwise go on as the previous person.
    [[nodiscard]] static QString accountPrompt(const QStringList &promptValues);

private:
    QCoro::Task<QUrl> authorizationUrl();
    QCoro::Task<OidcTokens> exchange(QString code);

    Request m_request;
    std::shared_ptr<const DpopKeyManager> m_keys;
    const ServerClock &m_clock;
    std::shared_ptr<PodHttpClient> m_http;
    QByteArray m_verifier;
    QString m_state;
    LoopbackListener *m_listener = nullptr;
};

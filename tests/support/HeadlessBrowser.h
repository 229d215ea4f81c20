#pragma once

#include "pod/flows/BrowserHandOff.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace QuelvioTest {

// Plays the user in the browser against the test pod server: it logs in with the account's
// password, picks the WebID, consents, and then follows the provider's redirect to the
// application's loopback listener, as a real browser would. It answers the server's account
// API (JSON) instead of its HTML pages.
class HeadlessBrowser : public BrowserHandOff {
public:
    enum class Behaviour {
        signIn,     // finish the sign-in and follow the redirect
        stayIdle,   // open nothing, as a user who walked away
        skipRedirect, // finish at the provider but never come back
        cannotStart,  // no browser can be started on this machine
    };

    HeadlessBrowser(QString email, QString password, Behaviour behaviour = Behaviour::signIn);
    ~HeadlessBrowser() override;

    bool open(const QUrl &url) override;

    // Every page it was asked to open, in order.
    [[nodiscard]] const QList<QUrl> &opened() const { return m_opened; }
    // The redirect it followed or would have followed; empty before.
    [[nodiscard]] const QUrl &redirect() const { return m_redirect; }
    // The provider's prompts it answered, in order, over all its sign-ins.
    [[nodiscard]] const QStringList &prompts() const { return m_prompts; }
    // What went wrong on the way, for test failure messages.
    [[nodiscard]] const QString &failure() const { return m_failure; }

private:
    QCoro::Task<> drive(QUrl url);

    QString m_email;
    QString m_password;
    Behaviour m_behaviour;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QUrl> m_opened;
    QStringList m_prompts;
    QUrl m_redirect;
    QString m_failure;
};

// A loopback redirect URI on a free port. The application derives its own client document's
// address from it, so tests never meet the default port 4400 or each other.
[[nodiscard]] QString freeRedirectUri();

} // namespace QuelvioTest

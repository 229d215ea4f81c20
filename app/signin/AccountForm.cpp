/*
 * Checks the registration fields and runs one registration at a time. fieldError() and submit()
 * use the same check, so a value shown as acceptable is not refused on submission. submit() marks
 * the controller busy and starts run(), which awaits createCssAccount() and turns its result or
 * exception into a text. Busy is cleared before finished() reports the outcome.
 */
#include "signin/AccountForm.h"

#include "core/Log.h"
#include "signin/CssAccountClient.h"

#include <QtCore/QPointer>

namespace {

// Characters that stay themselves in a URL path segment, so the pod's address is the name.
bool validPodName(const QString &name)
{
    // Compares against ASCII ranges because Unicode letters such as "é" would be percent-encoded
    // in a path. "my-pod.1" passes, "my pod" fails at the space. An empty name passes here, so the
    // caller tests for that first.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '~' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QString accountFieldError(const QString &key, const QString &value, const QString &password)
{
    if (key == QLatin1StringView("account_email")) {
        // submit() trims the address as well, so " a@b " is accepted here and sent as "a@b".
        const QString email = value.trimmed();
        if (email.isEmpty())
            return QStringLiteral("Please enter an email address.");
        if (!email.contains(QLatin1Char('@')))
            return QStringLiteral("Please enter a valid email address.");
        return {};
    }
    if (key == QLatin1StringView("new_password")) {
        // The password is not trimmed, so spaces at its ends count. Four emoji outside the Basic
        // Multilingual Plane are eight UTF-16 units but only four characters here, and are
        // refused.
        if (value.isEmpty())
            return QStringLiteral("Please enter a password.");
        // Characters as people count them, not UTF-16 units.
        if (value.toUcs4().size() < 8)
            return QStringLiteral("Password must be at least 8 characters.");
        return {};
    }
    // Two empty passwords match; the "new_password" rule is what refuses them.
    if (key == QLatin1StringView("new_password_repeat"))
        return value == password ? QString() : QStringLiteral("Passwords do not match.");
    if (key == QLatin1StringView("pod_name")) {
        if (value.isEmpty())
            return QStringLiteral("Please enter a Pod name.");
        if (!validPodName(value))
            return QStringLiteral("Pod name may only contain letters, digits, hyphens, underscores, tildes, and dots.");
        return {};
    }
    // An unknown key counts as acceptable, so a misspelt key would switch its check off without
    // notice.
    return {};
}

CreateAccountController::CreateAccountController(QObject *parent) : QObject(parent) {}

void CreateAccountController::setServer(const QString &server)
{
    if (server == m_server)
        return;
    m_server = server;
    emit serverChanged();
}

void CreateAccountController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QString CreateAccountController::fieldError(const QString &key, const QString &value, const QString &password) const
{
    return accountFieldError(key, value, password);
}

bool CreateAccountController::submit(const QString &email, const QString &password, const QString &passwordRepeat,
                                     const QString &podName)
{
    // A second submission during a running one is dropped, with the same false as for invalid
    // fields.
    if (m_busy)
        return false;
    const bool valid = accountFieldError(QStringLiteral("account_email"), email).isEmpty()
        && accountFieldError(QStringLiteral("new_password"), password).isEmpty()
        && accountFieldError(QStringLiteral("new_password_repeat"), passwordRepeat, password).isEmpty()
        && accountFieldError(QStringLiteral("pod_name"), podName).isEmpty();
    if (!valid)
        return false;
    // Set before run() starts, because the coroutine runs at once up to its first suspension and
    // clears the flag itself when done.
    setBusy(true);
    run(email.trimmed(), password, podName);
    return true;
}

QCoro::Task<> CreateAccountController::run(QString email, QString password, QString podName)
{
    QPointer<CreateAccountController> self(this);
    // Copied so that the registration keeps its server even if the property changes or the
    // controller goes away meanwhile.
    const QString server = m_server;
    QString text;
    bool success = false;
    bool keepOpen = false;
    bool created = false;
    // The handlers go from specific to general: the first two exception types derive from
    // QuelvioError, whose handler would catch them if it stood earlier. Up to the self check
    // below, the code touches only local variables, since the controller may be gone after the
    // co_await.
    try {
        QCoro::Task<QString> creating = createCssAccount(email, password, podName, server);
        const QString podUrl = co_await creating;
        success = created = true;
        // submit() insists on a pod name, so an empty URL here means the server's answer named no
        // address.
        text = podUrl.isEmpty()
            ? QStringLiteral("Account created successfully! You can now log in.")
            : QStringLiteral("Account and Pod created successfully!\nPod URL: ") + podUrl;
    } catch (const CssEmailAlreadyRegisteredException &error) {
        QUELVIO_LOG << "Registration refused: " << error.message();
        // The one failure that keeps the dialog open, as another address can be entered there.
        keepOpen = true;
        text = QStringLiteral("An account with that email already exists on this server.");
    } catch (const CssAccountApiNotSupportedException &error) {
        QUELVIO_LOG << "No account API: " << error.message();
        text = QStringLiteral("This Solid server does not support account creation from within an app.");
    } catch (const QuelvioError &error) {
        QUELVIO_WARN << "Registration failed: " << error.text();
        text = QStringLiteral("Failed to create the account! ") + error.message();
    } catch (const std::exception &error) {
        QUELVIO_WARN << "Registration failed: " << error.what();
        text = QStringLiteral("Failed to create the account! ") + QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Cleared before finished() so that a listener can submit again straight away.
    setBusy(false);
    emit finished(text, success ? QStringLiteral("success") : QStringLiteral("error"),
                  success ? successSeconds : errorSeconds, keepOpen, created);
}

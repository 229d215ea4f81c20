/*
 * Takes a typed key from QML to the key manager and reports the result by signal. submit() starts
 * verify() in the background, and verify() lets the notifier's refreshAfter() run the check, so
 * the shared key state is renewed before accepted() or rejected() goes out.
 */
#include "signin/SecurityKeyPrompt.h"

#include "core/Detach.h"
#include "core/Log.h"
#include "pod/keys/KeyManager.h"
#include "pod/flows/AuthDataManager.h"
#include "signin/SecurityKeyNotifier.h"
#include "signin/SolidAuthHandler.h"

#include <QtCore/QPointer>

SecurityKeyPrompt::SecurityKeyPrompt(QObject *parent) : QObject(parent) {}

SecurityKeyPrompt::~SecurityKeyPrompt() = default;

QString SecurityKeyPrompt::webId() const
{
    return SolidAuthHandler::of(this).auth().webId();
}

void SecurityKeyPrompt::submit(const QString &securityKey)
{
    // One check at a time: further submits are dropped until the running one has ended.
    if (m_submitting || securityKey.isEmpty())
        return;
    detach(verify(securityKey), "The security key check");
}

QCoro::Task<> SecurityKeyPrompt::verify(QString securityKey)
{
    const QPointer<SecurityKeyPrompt> alive(this);
    SolidAuthHandler &handler = SolidAuthHandler::of(this);
    const PodSessionPtr session = handler.auth().session();
    // Rejected before m_submitting is set, so the prompt stays ready for another try.
    if (!session) {
        emit rejected(QStringLiteral("Authentication data not available. Please login first."));
        co_return;
    }
    m_submitting = true;
    emit submittingChanged();
    QCoro::Task<QString> verifying = handler.keyStatus().refreshAfter(KeyManager::of(session).setSecurityKey(securityKey));
    const QString failure = co_await verifying;
    if (failure.isEmpty())
        QUELVIO_LOG << "Security key saved";
    // The prompt may have been closed during the check; the key is then kept all the same, but
    // there is nobody to tell.
    if (!alive)
        co_return;
    m_submitting = false;
    emit submittingChanged();
    if (failure.isEmpty())
        emit accepted();
    else
        emit rejected(failure);
}

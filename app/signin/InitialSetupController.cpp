/*
 * Turns the result of a pod structure test into what the set-up screen shows, and completes the
 * pod with the security key the user enters. The base folder and the relative names are worked out
 * from the missing URLs on each read, with nothing cached. submit() starts run() detached; run()
 * needs a signed-in session, raises the working flag around the awaited set-up and ends with
 * succeeded() or failed().
 */
#include "signin/InitialSetupController.h"

#include "core/Detach.h"
#include "pod/flows/AuthDataManager.h"
#include "pod/flows/PodSetup.h"
#include "pod/flows/PodStructure.h"
#include "signin/SecurityKeyNotifier.h"
#include "signin/SolidAuthHandler.h"
#include "signin/SolidLoginController.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <algorithm>

InitialSetupController::InitialSetupController(QObject *parent) : QObject(parent) {}

InitialSetupController::~InitialSetupController() = default;

void InitialSetupController::setResult(const QVariantMap &result)
{
    // Signals even for an equal map, so bindings to the derived properties are evaluated again
    // each time.
    m_result = result;
    emit resultChanged();
}

QString InitialSetupController::webId() const
{
    return SolidAuthHandler::of(this).auth().webId();
}

QString InitialSetupController::appName()
{
    return SolidLoginController::appName();
}

QString InitialSetupController::message() const
{
    const QString app = appName();
    if (m_updateMode)
        return QStringLiteral("The %1 app data stored in your Pod needs to be updated to support new features.Please provide your "
                              "existing security key to authorise the update. None of your existing files will be lost — the "
                              "update only adds newly required folders and files.")
            .arg(app);
    // Without a WebID the host is empty and the phrase about the server is left out. Both %1
    // places take the app name.
    const QString host = QUrl(webId()).host();
    return QStringLiteral("This is the first time you are using %1 to connect to your Personal Online Datastore (Pod)%2. A security "
                          "key is required to encrypt and protect your data stored by this app in your Pod. Please remember this "
                          "security key as it is required to access the data created through %1.")
        .arg(app, host.isEmpty() ? QString() : QStringLiteral(" on the Solid server ") + host);
}

QStringList InitialSetupController::missingUrls() const
{
    // A missing key gives an empty list, so an empty result map means nothing is missing.
    return m_result.value(QStringLiteral("folders")).toStringList() + m_result.value(QStringLiteral("files")).toStringList();
}

QString InitialSetupController::resourceBase() const
{
    const QStringList urls = missingUrls();
    if (urls.isEmpty())
        return {};
    QString base = *std::min_element(urls.cbegin(), urls.cend(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
    if (!base.endsWith(u'/')) {
        QStringList pieces = base.split(u'/');
        pieces.resize(std::max<qsizetype>(0, pieces.size() - 2));
        base = pieces.join(u'/') + u'/';
    }
    return base;
}

QStringList InitialSetupController::resourceNames() const
{
    const QString base = resourceBase();
    QStringList names;
    for (const QString &url : missingUrls()) {
        if (url != base && url.startsWith(base))
            names.append(url.mid(base.size()));
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

void InitialSetupController::submit(const QString &securityKey)
{
    // Repeated submissions are ignored until the running one has ended.
    if (m_working)
        return;
    detach(run(securityKey), "The pod set-up");
}

QCoro::Task<> InitialSetupController::run(QString securityKey)
{
    const QPointer<InitialSetupController> alive(this);
    SolidAuthHandler &handler = SolidAuthHandler::of(this);
    const PodSessionPtr session = handler.auth().session();
    // Fails before the working flag is raised, so there is nothing to reset.
    if (!session) {
        emit failed(QStringLiteral("Setup failed: ") + QStringLiteral("Can not initialise POD without logging in"));
        co_return;
    }
    m_working = true;
    emit workingChanged();
    // Read before the wait and kept in this frame, so a later setResult() does not alter the
    // set-up under way.
    const StructureTestResult missing = StructureTestResult::fromVariant(m_result);
    QCoro::Task<QString> completing =
        handler.keyStatus().refreshAfter(PodSetup::initPod(session, securityKey, missing.folders, missing.files, m_updateMode));
    const QString failure = co_await completing;
    // The screen may have been closed during the wait; no member may be used before this check.
    if (!alive)
        co_return;
    // Lowered before the outcome is signalled, so a listener can submit another key at once.
    m_working = false;
    emit workingChanged();
    if (failure.isEmpty())
        emit succeeded();
    else
        emit failed(QStringLiteral("Setup failed: ") + failure);
}

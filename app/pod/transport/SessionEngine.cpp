/*
 * Creates one HTTP client per engine and closes it when the engine goes; the DPoP key arrives
 * later, so reading it before then throws.
 */
#include "pod/transport/SessionEngine.h"

#include "pod/errors/PodErrors.h"
#include "pod/transport/DpopKeyManager.h"
#include "pod/transport/PodHttpClient.h"

SessionEngine::SessionEngine() : m_http(PodHttpClient::create()) {}

SessionEngine::~SessionEngine()
{
    m_http->close();
}

const DpopKeyManager &SessionEngine::dpopKeys() const
{
    if (!m_dpopKeys)
        throw PodError(QStringLiteral("SolidAuthManager has not been initialised. Call loginFromWebId() or initForIssuer() first."));
    return *m_dpopKeys;
}

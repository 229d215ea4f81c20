#pragma once

#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcQuelvio)

// Every diagnostic line goes through the "Quelvio" category, which Qt prints as its "Quelvio: "
// prefix, so it can be found among Qt's own output. Never pass a token, a key or decrypted content.
// QUELVIO_LOG tells what happened; QUELVIO_WARN tells that something failed.
#define QUELVIO_LOG qCDebug(lcQuelvio).noquote().nospace()
#define QUELVIO_WARN qCWarning(lcQuelvio).noquote().nospace()

#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

class DpopKeyManager;

// Proofs of possession (RFC 9449) for pod requests and token requests: a fresh one for every
// request, never reused.
namespace DpopProof {

// The "htu" of a request: scheme, host, explicit port and path, query and fragment dropped. Path
// segments are written as the pod server canonicalises them, so the proof matches byte for byte.
[[nodiscard]] QString htuOf(const QUrl &url);

// An access token bound proof carries "ath"; a token-endpoint proof passes no token. `now` is the
// provider's time (ServerClock), so a device whose clock is off still gets its proofs accepted.
[[nodiscard]] QByteArray make(const DpopKeyManager &keys, const QUrl &url, const QByteArray &method,
                              const QByteArray &accessToken, const QDateTime &now);

} // namespace DpopProof

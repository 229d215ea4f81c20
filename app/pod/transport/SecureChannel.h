#pragma once

#include <QtCore/QUrl>

// Where secrets (passwords, access tokens with their proofs) may be sent.
namespace SecureChannel {

// The address never leaves this machine: "localhost", a name below it, or a loopback address.
[[nodiscard]] bool isLoopback(const QUrl &url);
// Encrypted on the way (https), or never leaving this machine.
[[nodiscard]] bool mayCarrySecrets(const QUrl &url);

} // namespace SecureChannel

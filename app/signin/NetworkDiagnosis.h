#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

// Why a server could not be used, as far as this device can tell.
enum class NetworkStatus { offline, unknownHost, unreachable, reachable, unknown };

[[nodiscard]] QString networkStatusName(NetworkStatus status);

struct ConnectionDiagnosis {
    NetworkStatus status = NetworkStatus::unknown;
    // The server's host name as parsed from the text; empty when there was none.
    QString host;

    // The sentence that explains the status to the user.
    [[nodiscard]] QString sentence() const;
};

namespace NetworkDiagnosisSettings {
// Two well-known public internet addresses: when one accepts a TCP connection, the internet is
// reachable. Settings, so that a test can stand in a local server.
inline constexpr const char *probeAddressesKey = "quelvio.internetProbeAddresses";
inline constexpr const char *probePortKey = "quelvio.internetProbePort";
inline const QStringList defaultProbeAddresses{QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8")};
inline constexpr int defaultProbePort = 443;
} // namespace NetworkDiagnosisSettings

// Looks at the network interfaces, the host's name, the host itself and the internet, all without
// blocking the caller's thread. Takes over half a minute when everything times out.
[[nodiscard]] QCoro::Task<ConnectionDiagnosis> diagnose(QString serverText);

// firstSentence, a space and the diagnosis of serverText.
[[nodiscard]] QCoro::Task<QString> connectionFailureMessage(QString firstSentence, QString serverText);

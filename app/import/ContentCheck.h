#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

// Whether a file holds what its name says. Refused are folders, pipes and devices (links
// followed), empty files and files whose first bytes are not those of the kind their extension
// names (a text file named .jpg); a damaged file of the right kind passes, as it may be the
// user's only copy.
namespace ContentCheck {

// The first bytes the check needs.
inline constexpr qint64 headSize = 12;

// The reason the file is refused, for the import's report; none when it may be imported.
[[nodiscard]] std::optional<QString> refusalOf(const QString &name, const QByteArray &head, qint64 size);
// The same for a local file, which is opened only when it is a regular file; reading it is the
// caller's worker's job.
[[nodiscard]] std::optional<QString> refusal(const QString &name, const QString &localPath);

} // namespace ContentCheck

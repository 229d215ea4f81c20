#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// The first picture of a video, rendered by libmpv's software renderer without a window, from
// the local file itself (never from a decrypted copy).
namespace FirstFrame {

inline constexpr std::chrono::seconds timeLimit{15};

// The first frame fitted into `longestSide` pixels. Blocks until it is rendered, the video ends
// without one, or the time runs out; throws QuelvioError with the reason when there is no frame.
// For a worker thread.
[[nodiscard]] QImage capture(const QString &localPath, int longestSide, std::chrono::milliseconds limit = timeLimit);

// The first frame as encoded picture bytes, captured on a worker; none when the video has no
// frame (the failure is logged).
QCoro::Task<std::optional<QByteArray>> picture(QString localPath, QString name, std::chrono::milliseconds limit = timeLimit);

} // namespace FirstFrame

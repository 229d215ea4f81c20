#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// The first picture of a video, from the local file itself (never from a decrypted copy). The
// decoding runs in a process of its own, quelvio-frame beside the executable, so that a decoder
// that crashes or aborts on a video takes only that process down.
namespace FirstFrame {

inline constexpr std::chrono::seconds timeLimit{15};

// The first frame, upright, as JPEG bytes at most 800 pixels on its longest side; none when the
// video has no frame or none within the time limit (the reason is logged). Throws
// PodMediaException when the decoder itself broke down on the file.
QCoro::Task<std::optional<QByteArray>> picture(QString localPath, std::chrono::milliseconds limit = timeLimit);

} // namespace FirstFrame

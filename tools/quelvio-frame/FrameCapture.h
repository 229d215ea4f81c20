#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>
#include <chrono>
#include <stdexcept>

// The first picture of a video, rendered upright by libmpv's software renderer without a window.
namespace FrameCapture {

// Why a video gave no picture, in words for the log.
class CaptureError : public std::runtime_error {
public:
    explicit CaptureError(const QString &reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};

// The first frame fitted into `longestSide` pixels. Blocks until it is rendered, the video ends
// without one, or the time runs out; throws CaptureError when there is no frame.
[[nodiscard]] QImage capture(const QString &localPath, int longestSide, std::chrono::milliseconds limit);

} // namespace FrameCapture

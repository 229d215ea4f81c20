// quelvio-frame: the first picture of a video, upright, as a JPEG on standard output. Quelvio
// runs it as a process of its own, so that a decoder that crashes or aborts on an odd or hostile
// video takes only this process down; the kernel ends it if it runs away.
//
// usage: quelvio-frame LONGEST_SIDE TIME_LIMIT_MS LOCAL_PATH
// Exit status 0 with the picture, 1 with the reason on standard error when there is none.
#include "FrameCapture.h"
#include "HelperLimits.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <clocale>
#include <cstdio>

namespace {

constexpr rlim_t cpuSeconds = 60;

} // namespace

int main(int argc, char **argv)
{
    HelperLimits::apply(cpuSeconds);
    // Image format plugins (JPEG) load through the application object.
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    bool sideRead = false;
    bool limitRead = false;
    const int longestSide = arguments.value(1).toInt(&sideRead);
    const qint64 limitMsecs = arguments.value(2).toLongLong(&limitRead);
    if (arguments.size() != 4 || !sideRead || !limitRead || longestSide <= 0 || limitMsecs < 0) {
        std::fputs("usage: quelvio-frame LONGEST_SIDE TIME_LIMIT_MS LOCAL_PATH\n", stderr);
        return 2;
    }
    // libmpv refuses to start unless numbers are read and written the C way.
    std::setlocale(LC_NUMERIC, "C");
    QImage frame;
    try {
        frame = FrameCapture::capture(arguments[3], longestSide, std::chrono::milliseconds(limitMsecs));
    } catch (const FrameCapture::CaptureError &failure) {
        return HelperLimits::refuse(failure.what());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!frame.save(&buffer, "JPEG", 92))
        return HelperLimits::refuse("the picture could not be encoded");
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) || std::fflush(stdout) != 0)
        return HelperLimits::refuse("the picture could not be written out");
    return 0;
}

// Arbitrary bytes as a video container whose recording time is read: a date or nothing, never a
// crash, a read past the end or a hang.
#include "import/VideoCaptureTime.h"

#include <QtCore/QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QDateTime> recorded = VideoCaptureTime::read(buffer);
    if (recorded && !recorded->isValid())
        std::abort();
    return 0;
}

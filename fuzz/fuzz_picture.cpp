// Arbitrary bytes as a photo someone shared: EXIF read, decoded, rendered or refused, never a
// crash, a hang or gigabytes of memory (libFuzzer's -rss_limit_mb keeps watch).
#include "media/ExifReader.h"
#include "media/PhotoRendering.h"

#include <QtCore/QCoreApplication>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plug-ins and exiv2's set-up come with an application; millions of refused
    // inputs would drown the fuzzer's output in warnings.
    static QCoreApplication application(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)readExifMetadata(bytes);
    if (const std::optional<PhotoRenditions> renditions = PhotoRendering::renderPhoto(bytes, false)) {
        // What was made from it decodes again.
        if (!PhotoRendering::analysePhoto(renditions->small))
            __builtin_trap();
    }
    return 0;
}

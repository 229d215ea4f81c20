// quelvio-heif: the primary picture of a HEIC or HEIF file, upright, as 8-bit RGBA on standard
// output. Quelvio runs it as a process of its own: the HEVC decoder behind libheif has crashed on
// hostile files before, and here that takes only this process down; the kernel ends it if it
// runs away.
//
// usage: quelvio-heif MAX_PIXELS < FILE
// Output: "QHEIF001", width and height as 32-bit little-endian numbers, then the rows of pixels,
// width × 4 bytes each. A picture of more than MAX_PIXELS gives its size alone and is not decoded.
// Exit status 0 with the picture, 2 when it claims too many pixels, 1 with the reason on standard
// error when there is none.
#include "HelperLimits.h"

#include <libheif/heif.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr rlim_t cpuSeconds = 30;
// No larger file is ever handed over.
constexpr size_t maxInputBytes = size_t(256) << 20;

bool writeAll(const void *data, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, size);
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

bool writeSize(uint32_t width, uint32_t height)
{
    unsigned char header[16] = {'Q', 'H', 'E', 'I', 'F', '0', '0', '1'};
    for (int i = 0; i < 4; ++i) {
        header[8 + i] = (width >> (8 * i)) & 0xFF;
        header[12 + i] = (height >> (8 * i)) & 0xFF;
    }
    return writeAll(header, sizeof header);
}

} // namespace

int main(int argc, char **argv)
{
    HelperLimits::apply(cpuSeconds);
    if (argc != 2)
        return HelperLimits::refuse("usage: quelvio-heif MAX_PIXELS < FILE");
    const long long maxPixels = std::atoll(argv[1]);
    if (maxPixels <= 0)
        return HelperLimits::refuse("the pixel limit must be a positive number");

    std::vector<unsigned char> input;
    unsigned char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0)
            return HelperLimits::refuse("the file could not be read");
        if (got == 0)
            break;
        if (input.size() + size_t(got) > maxInputBytes)
            return HelperLimits::refuse("the file is too large");
        input.insert(input.end(), chunk, chunk + got);
    }

    heif_init(nullptr);
    std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), input.data(), input.size(), nullptr);
    if (error.code != heif_error_Ok)
        return HelperLimits::refuse(error.message);
    heif_image_handle *primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    if (error.code != heif_error_Ok)
        return HelperLimits::refuse(error.message);
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle *)> handle(primary, heif_image_handle_release);
    // The size after rotation, as the file claims it: checked before a pixel is decoded.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0)
        return HelperLimits::refuse("the picture has no size");
    if ((long long)width * height > maxPixels)
        return writeSize(uint32_t(width), uint32_t(height)) ? 2 : 1;

    heif_image *decoded = nullptr;
    // Rotation and mirroring of the file are applied: the picture comes out upright.
    error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (error.code != heif_error_Ok)
        return HelperLimits::refuse(error.message);
    std::unique_ptr<heif_image, void (*)(const heif_image *)> image(decoded, heif_image_release);
    const int decodedWidth = heif_image_get_primary_width(image.get());
    const int decodedHeight = heif_image_get_primary_height(image.get());
    if (decodedWidth <= 0 || decodedHeight <= 0)
        return HelperLimits::refuse("the decoded picture has no size");
    if ((long long)decodedWidth * decodedHeight > maxPixels)
        return writeSize(uint32_t(decodedWidth), uint32_t(decodedHeight)) ? 2 : 1;
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || stride < decodedWidth * 4)
        return HelperLimits::refuse("the picture has no pixels");
    if (!writeSize(uint32_t(decodedWidth), uint32_t(decodedHeight)))
        return HelperLimits::refuse("the picture could not be handed over");
    for (int row = 0; row < decodedHeight; ++row) {
        if (!writeAll(pixels + size_t(row) * size_t(stride), size_t(decodedWidth) * 4))
            return HelperLimits::refuse("the picture could not be handed over");
    }
    return 0;
}

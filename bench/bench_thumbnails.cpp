// The small rendition (400 pixels on the longer side) made from 12 and 24 megapixel JPEGs, against
// `vipsthumbnail --size 400` on the same files in the same run. The photos are made here, not
// stored: smooth light with grain and edges, roughly as a camera's JPEG compresses. Prints the
// time per photo of each and their ratio (target: Quelvio at most 0.8 of vipsthumbnail's).
#include "media/PhotoRendering.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <cmath>
#include <cstdio>

namespace {

// The same seed gives the same pixels, and one generator state runs through the picture row by
// row, so changing the loop order or drawing an extra number changes every later pixel.
QByteArray cameraLikeJpeg(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; unsigned 32-bit arithmetic wraps on overflow, which the
            // generator relies on.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7. All three channels
            // add the same value, which makes it grain in brightness, not colour.
            const int grain = int(seed >> 28) - 8;
            const int r = 120 + int(80 * std::sin(x * 0.0021 + seed % 3 * 0.001)) + grain;
            const int g = 110 + int(70 * std::cos(y * 0.0017)) + grain;
            // Blocks of 97 by 83 pixels alternate to give hard edges: x=97, y=0 sums to 1 and is
            // bright, while x=97, y=83 sums to 2 and is dark.
            const int b = ((x / 97 + y / 83) % 2) ? 190 + grain : 60 + grain;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 92);
    return bytes;
}

// Returns the wall time of one process that handles all the files, its start-up included; callers
// divide by the number of files. A failure ends the whole benchmark, so no ratio is printed from a
// broken run.
double vipsSeconds(const QStringList &files, const QString &outputFolder, const QByteArray &concurrency)
{
    QProcess vips;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Empty means that the variable stays as inherited, not that it is cleared.
    if (!concurrency.isEmpty())
        environment.insert("VIPS_CONCURRENCY", concurrency);
    vips.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    vips.start("vipsthumbnail", QStringList{"--size", "400", "-o", outputFolder + "/%s.jpg[Q=80]"} + files);
    // Waits up to ten minutes. The result is also false when the program could not be started, and
    // then there is no error text to print.
    if (!vips.waitForFinished(600000) || vips.exitCode() != 0) {
        std::fprintf(stderr, "vipsthumbnail failed: %s\n", vips.readAllStandardError().constData());
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const int perSize = 4;
    for (const auto &[label, width, height] : {std::tuple{"12 MP", 4000, 3000}, std::tuple{"24 MP", 6000, 4000}}) {
        QStringList files;
        QList<QByteArray> photos;
        for (int n = 0; n < perSize; ++n) {
            // Seeds 1 to 4 give each size four photos with different grain.
            photos.append(cameraLikeJpeg(width, height, quint32(n + 1)));
            files.append(folder.filePath(QStringLiteral("%1-%2.jpg").arg(width).arg(n)));
            // Closes at the end of each pass, which flushes the photo before vipsthumbnail opens
            // it.
            QFile file(files.last());
            if (!file.open(QIODevice::WriteOnly) || file.write(photos.last()) != photos.last().size())
                return 1;
        }
        QDir().mkpath(folder.filePath("out"));
        vipsSeconds(files, folder.filePath("out"), {}); // warm the file cache and the shared libraries
        const double vipsOneThread = vipsSeconds(files, folder.filePath("out"), "1") / perSize;
        const double vipsDefault = vipsSeconds(files, folder.filePath("out"), {}) / perSize;

        QElapsedTimer timer;
        timer.start();
        qint64 bytesOut = 0;
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            const std::optional<PhotoAnalysis> analysis = PhotoRendering::analysePhoto(file.readAll());
            // A photo without a small picture stops the run, since skipping it would make the
            // average look faster.
            if (!analysis || !analysis->picture)
                return 1;
            bytesOut += analysis->picture->size();
        }
        const double ours = timer.nsecsElapsed() / 1e9 / perSize;
        // Below 1 means less time than vipsthumbnail: 40 ms against 50 ms prints 0.80. The target
        // is only printed and does not change the exit code.
        std::printf("%s (%d photos of %.1f MB): quelvio %.1f ms/photo; vipsthumbnail %.1f ms/photo with one thread, %.1f ms with its "
                    "default threads; ratio %.2f (one thread) %.2f (default) - target <= 0.80; small pictures %.1f KB each\n",
                    label, perSize, photos.first().size() / 1e6, ours * 1000, vipsOneThread * 1000, vipsDefault * 1000,
                    ours / vipsOneThread, ours / vipsDefault, bytesOut / 1024.0 / perSize);
    }
    return 0;
}

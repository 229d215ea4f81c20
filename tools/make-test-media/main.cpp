// Writes the pictures the media tests read into the folder given as the only argument: photos in
// every EXIF orientation with a marked corner, transparency, 16-bit wide-gamut colour, TIFF, an
// animated GIF, and the damaged and hostile files a library shared by others can hold.
#include "ExifEditing.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>
#include <QtGui/QColorSpace>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <cstdio>

namespace {

QString outputFolder;

void save(const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(outputFolder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1,
                   QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setTransformation(transformation);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot encode %s: %s\n", format, qPrintable(writer.errorString()));
        std::exit(1);
    }
    return bytes;
}

// The upright picture every orientation fixture shows: red top left, green top right, blue
// bottom left, yellow bottom right.
QImage uprightQuadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// The stored pixels that EXIF orientation `o` turns into `upright`, worked out pixel by pixel
// from the standard's table of where each stored row and column is shown.
QImage storedFor(const QImage &upright, int o)
{
    const bool transposed = o >= 5;
    const int ws = transposed ? upright.height() : upright.width();
    const int hs = transposed ? upright.width() : upright.height();
    QImage stored(ws, hs, QImage::Format_RGB32);
    for (int sy = 0; sy < hs; ++sy) {
        for (int sx = 0; sx < ws; ++sx) {
            int dx = sx, dy = sy;
            switch (o) {
            case 2: dx = ws - 1 - sx; break;
            case 3: dx = ws - 1 - sx; dy = hs - 1 - sy; break;
            case 4: dy = hs - 1 - sy; break;
            case 5: dx = sy; dy = sx; break;
            case 6: dx = hs - 1 - sy; dy = sx; break;
            case 7: dx = hs - 1 - sy; dy = ws - 1 - sx; break;
            case 8: dx = sy; dy = ws - 1 - sx; break;
            default: break;
            }
            stored.setPixel(sx, sy, upright.pixel(dx, dy));
        }
    }
    return stored;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + crc;
}

// A PNG whose header claims 50000 x 50000 grey pixels (2.5 gigabytes decoded), followed by the
// first rows only: a decoder that trusts the header allocates it all.
QByteArray decompressionBomb()
{
    const quint32 side = 50000;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(side, header.data());
    qToBigEndian<quint32>(side, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // grey
    QByteArray rows(qsizetype(side + 1) * 64, '\0');
    const QByteArray zlib = qCompress(rows, 9).mid(4); // qCompress puts a length before the zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

// LZW with a clear code before every second pixel, so every code stays three bits wide.
QByteArray gifPixels(quint8 colour, int count)
{
    QList<int> codes;
    for (int i = 0; i < count; i += 2) {
        codes << 4 << colour;
        if (i + 1 < count)
            codes << colour;
    }
    codes << 5;
    QByteArray packed;
    quint32 bits = 0;
    int used = 0;
    for (const int code : codes) {
        bits |= quint32(code) << used;
        used += 3;
        while (used >= 8) {
            packed += char(bits & 0xFF);
            bits >>= 8;
            used -= 8;
        }
    }
    if (used > 0)
        packed += char(bits & 0xFF);
    QByteArray blocks;
    blocks += char(2); // minimum code size
    for (qsizetype i = 0; i < packed.size(); i += 255) {
        const QByteArray part = packed.mid(i, 255);
        blocks += char(part.size());
        blocks += part;
    }
    blocks += char(0);
    return blocks;
}

// Two 8 x 8 frames, red then blue.
QByteArray animatedGif()
{
    QByteArray gif("GIF89a");
    gif += QByteArray("\x08\x00\x08\x00\x81\x00\x00", 7);                  // screen, 4-colour table
    gif += QByteArray("\xFF\x00\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF", 12); // red, blue, black, white
    gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);       // loop forever
    for (const quint8 colour : {quint8(0), quint8(1)}) {
        gif += QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);            // 0.1 s per frame
        gif += QByteArray("\x2C\x00\x00\x00\x00\x08\x00\x08\x00\x00", 10);   // whole screen
        gif += gifPixels(colour, 64);
    }
    gif += char(0x3B);
    return gif;
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, qRgb(int(state >> 24), int(state >> 16) & 0xFF, (x * 255) / width));
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-test-media <folder>\n");
        return 2;
    }
    outputFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputFolder);

    const QImage upright = uprightQuadrants(64, 48);
    for (int o = 1; o <= 8; ++o) {
        const QByteArray jpeg = encoded(storedFor(upright, o), "jpeg", 95);
        save(QStringLiteral("orientation-%1.jpg").arg(o),
             ExifEditing::withTags(jpeg, {{"Exif.Image.Orientation", "Short", QString::number(o)}}));
    }

    // A portrait phone photo: stored sideways, with the tags of a real camera.
    const QByteArray portrait = encoded(storedFor(uprightQuadrants(300, 400), 6), "jpeg", 90);
    save(QStringLiteral("camera-portrait.jpg"),
         ExifEditing::withTags(portrait, {
                                             {"Exif.Image.Orientation", "Short", "6"},
                                             {"Exif.Image.Make", "Ascii", "Acme"},
                                             {"Exif.Image.Model", "Ascii", "Acme X100"},
                                             {"Exif.Photo.LensModel", "Ascii", "Acme 35mm"},
                                             {"Exif.Photo.DateTimeOriginal", "Ascii", "2021:05:03 14:22:10"},
                                             {"Exif.Photo.ExposureTime", "Rational", "1/60"},
                                             {"Exif.Photo.FNumber", "Rational", "28/10"},
                                             {"Exif.Photo.FocalLength", "Rational", "35/1"},
                                             {"Exif.Photo.ISOSpeedRatings", "Short", "400"},
                                             {"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "S"},
                                             {"Exif.GPSInfo.GPSLatitude", "Rational", "33/1 52/1 776/100"},
                                             {"Exif.GPSInfo.GPSLongitudeRef", "Ascii", "E"},
                                             {"Exif.GPSInfo.GPSLongitude", "Rational", "151/1 12/1 3/1"},
                                         }));

    QImage alpha(40, 30, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    QPainter(&alpha).fillRect(0, 0, 20, 30, QColor(255, 0, 0, 255));
    save(QStringLiteral("alpha.png"), encoded(alpha, "png"));

    // 16 bits per channel in Display P3: a pure P3 green lies outside sRGB.
    QImage deep(64, 48, QImage::Format_RGBX64);
    deep.fill(QColor::fromRgba64(0, 65535, 0));
    deep.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    save(QStringLiteral("deep-p3.png"), encoded(deep, "png"));

    // TIFF keeps its orientation in its own tag, which exiv2 reads like a JPEG's.
    save(QStringLiteral("orientation-6.tiff"),
         encoded(storedFor(upright, 6), "tiff", -1, QImageIOHandler::TransformationRotate90));

    save(QStringLiteral("animated.gif"), animatedGif());

    const QByteArray whole = encoded(noise(400, 300), "jpeg", 90);
    save(QStringLiteral("truncated.jpg"), whole.left(whole.size() * 6 / 10));
    save(QStringLiteral("empty.jpg"), QByteArray());
    save(QStringLiteral("bomb.png"), decompressionBomb());

    QImage strip(20000, 20, QImage::Format_RGB32);
    strip.fill(Qt::darkCyan);
    save(QStringLiteral("strip.png"), encoded(strip, "png"));
    return 0;
}

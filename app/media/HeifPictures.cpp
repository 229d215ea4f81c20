#include "media/HeifPictures.h"

#include "core/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QtEndian>

namespace HeifPictures {
namespace {

constexpr int headerSize = 16;
// Starting the helper and decoding a large photo, far beyond what a sound file needs.
constexpr int timeLimitMs = 60 * 1000;

QString helperPath()
{
    const QString chosen = qEnvironmentVariable("QUELVIO_HEIF_HELPER");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/quelvio-heif") : chosen;
}

Decoded failed(const QString &why)
{
    Decoded decoded;
    decoded.failure = why;
    return decoded;
}

} // namespace

bool isHeif(const QByteArray &encoded)
{
    static const QList<QByteArray> brands{"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1", "mif2"};
    return encoded.size() >= 12 && encoded.mid(4, 4) == "ftyp" && brands.contains(encoded.mid(8, 4));
}

Decoded decode(const QByteArray &encoded, qint64 maxPixels)
{
    const QString damaged = QStringLiteral("the picture in it is damaged and cannot be read");
    QProcess helper;
    helper.setProgram(helperPath());
    helper.setArguments({QString::number(maxPixels)});
    helper.start();
    if (!helper.waitForStarted(timeLimitMs)) {
        QUELVIO_WARN << "the HEIF helper " << helper.program() << " could not be started: " << helper.errorString();
        return failed(QStringLiteral("Quelvio's HEIF decoder could not be started"));
    }
    // The helper reads everything before it writes, so the pipe cannot jam both ways.
    helper.write(encoded);
    helper.closeWriteChannel();
    QByteArray output;
    while (helper.state() != QProcess::NotRunning) {
        if (!helper.waitForReadyRead(timeLimitMs) && helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished(5000);
            QUELVIO_LOG << "a HEIF picture was not decoded within " << timeLimitMs / 1000 << " seconds";
            return failed(QStringLiteral("the picture took too long to decode"));
        }
        output += helper.readAllStandardOutput();
        // A helper that hands over more than the largest picture allowed is not listened to.
        if (output.size() > headerSize + maxPixels * 4) {
            helper.kill();
            helper.waitForFinished(5000);
            return failed(damaged);
        }
    }
    output += helper.readAllStandardOutput();
    if (helper.exitStatus() == QProcess::CrashExit) {
        QUELVIO_WARN << "the HEIF helper stopped on a picture: " << helper.errorString();
        return failed(damaged);
    }
    Decoded decoded;
    if (output.size() >= headerSize && output.startsWith("QHEIF001")) {
        decoded.claimed = QSize(int(qFromLittleEndian<quint32>(output.constData() + 8)), int(qFromLittleEndian<quint32>(output.constData() + 12)));
    }
    if (helper.exitCode() == 2 && decoded.claimed.isValid()) {
        decoded.failure = QStringLiteral("the picture claims %1 × %2 pixels, more than the %3 million Quelvio opens")
                              .arg(decoded.claimed.width())
                              .arg(decoded.claimed.height())
                              .arg(maxPixels / 1000000);
        return decoded;
    }
    if (helper.exitCode() != 0 || !decoded.claimed.isValid() || decoded.claimed.isEmpty()) {
        QUELVIO_LOG << "a HEIF picture could not be decoded: " << QString::fromUtf8(helper.readAllStandardError()).trimmed();
        return failed(damaged);
    }
    const QSize size = decoded.claimed;
    if (qint64(size.width()) * size.height() > maxPixels || output.size() != headerSize + qint64(size.width()) * size.height() * 4)
        return failed(damaged);
    // The pixels are read where they arrived; the one conversion below is the only copy.
    const QImage arrived(reinterpret_cast<const uchar *>(output.constData() + headerSize), size.width(), size.height(),
                         qsizetype(size.width()) * 4, QImage::Format_RGBA8888);
    // Pictures without transparency come out fully opaque: they are kept as such, so that they
    // get JPEG renditions like any photo.
    bool opaque = true;
    for (int row = 0; row < size.height() && opaque; ++row) {
        const uchar *line = arrived.constScanLine(row);
        for (int x = 0; x < size.width(); ++x) {
            if (line[x * 4 + 3] != 0xFF) {
                opaque = false;
                break;
            }
        }
    }
    decoded.upright = arrived.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (decoded.upright.isNull())
        return failed(damaged);
    return decoded;
}

} // namespace HeifPictures

// Import into a local pod server, end to end: 100 photos of about 5 MB against PUTting the same
// bytes raw to the same server, and one 1 GB video with the memory it needs. Start a server
// first and name it:
//   tools/pod-server/start-server.sh --port auto --fresh --data /tmp/bench-pod --pid-file /tmp/bench-pod.pid
//   QUELVIO_TEST_POD_BASE=http://localhost:PORT/ build/bin/bench_import [--photos N] [--video-mb N]
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "import/MediaImporter.h"
#include "pod/resources/PodPaths.h"
#include "storage/PodMediaService.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <cstdio>
#include <malloc.h>

using namespace std::chrono_literals;
using QuelvioTest::runTask;

namespace {

const QString securityKey = QStringLiteral("bench key");

// A 12-megapixel photo of about 5 MB: gradients under grain, so that it compresses like a real one.
QByteArray makePhoto(int seed)
{
    QRandomGenerator random(quint32(seed + 1));
    QImage image(4000, 3000, QImage::Format_RGB32);
    const int shift = int(random.bounded(256));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 grain = random.generate();
            line[x] = qRgb((x / 16 + shift + (grain & 63)) & 255, (y / 12 + ((grain >> 8) & 63)) & 255, ((x + y) / 28 + ((grain >> 16) & 63)) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

qint64 kilobytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The memory high-water mark starts again from what the process holds now.
qint64 resetPeak()
{
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    return kilobytes("VmRSS:");
}

// The baseline: each file PUT as it is, one after another, by the same signed-in client.
QCoro::Task<> putRaw(PodSessionPtr session, QString folderUrl, QStringList paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        PodRequest request{"PUT", QUrl(folderUrl + QFileInfo(path).fileName()), {{"Content-Type", "image/jpeg"}}, file.readAll()};
        QCoro::Task<PodResponse> sending = session->send(std::move(request));
        const PodResponse response = co_await sending;
        if (response.status >= 300)
            qFatal("raw PUT answered %d", response.status);
    }
}

// Imports the photos, and PUTs the same bytes raw before, timing both.
void comparePhotos(PodSessionPtr session, std::shared_ptr<PodMediaService> media, const QTemporaryDir &dir, int photos)
{
    QStringList paths;
    qint64 bytes = 0;
    for (int i = 0; i < photos; ++i) {
        const QByteArray photo = makePhoto(i);
        const QString path = dir.filePath(QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(photo);
        paths.append(path);
        bytes += photo.size();
    }
    std::printf("photos: %d, %.1f MB each on average\n", photos, double(bytes) / photos / 1e6);

    const QString rawFolder = getDirUrl(QStringLiteral("raw"), session->webId());
    runTask(PodResources::createDir(session, rawFolder));
    QElapsedTimer timer;
    timer.start();
    runTask(putRaw(session, rawFolder, paths), 3600s);
    const double rawSeconds = double(timer.elapsed()) / 1000.0;

    QList<ImportEntry> entries;
    for (const QString &path : paths)
        entries.append({QFileInfo(path).fileName(), path});
    MediaImporter importer(media, media->rootPath());
    timer.restart();
    const ImportReport report = runTask(importer.run(entries), 3600s);
    const double importSeconds = double(timer.elapsed()) / 1000.0;
    if (report.added.size() != photos)
        qFatal("only %d of %d photos were added", int(report.added.size()), photos);
    std::printf("raw PUT: %.1f s, import: %.1f s, ratio %.2f (target: at most 2)\n", rawSeconds, importSeconds, importSeconds / rawSeconds);
    std::fflush(stdout);
}

// Imports a video file of that many megabytes and reports the memory it took.
void importVideo(std::shared_ptr<PodMediaService> media, const QTemporaryDir &dir, int megabytes)
{
    const QString video = dir.filePath(QStringLiteral("long.mp4"));
    QFile file(video);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int mb = 0; mb < megabytes; ++mb) {
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 31 + mb) ^ (i >> 7));
        file.write(block);
    }
    file.close();
    const qint64 before = resetPeak();
    MediaImporter importer(media, media->rootPath());
    QElapsedTimer timer;
    timer.start();
    const ImportReport report = runTask(importer.run({{QStringLiteral("long.mp4"), video}}), 3600s);
    const double extraMb = double(kilobytes("VmHWM:") - before) / 1024.0;
    // The whole envelope is sent either way; a server may still refuse to keep one this large.
    const QString outcome = report.added.size() == 1 ? QStringLiteral("stored") : "refused: " + report.failures.value(0).second.left(160);
    std::printf("video: %d MB in %.1f s, %s; peak memory %.0f MB above the start (target: at most 150)\n", megabytes,
                double(timer.elapsed()) / 1000.0, qPrintable(outcome), extraMb);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    setAppDirName(QStringLiteral("quelvio"));
    const QStringList arguments = application.arguments();
    const int photos = arguments.contains("--photos") ? arguments[arguments.indexOf("--photos") + 1].toInt() : 100;
    const int videoMb = arguments.contains("--video-mb") ? arguments[arguments.indexOf("--video-mb") + 1].toInt() : 1024;

    const GrantTestPods::User user = GrantTestPods::createUser(QStringLiteral("bench"), securityKey);
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    runTask(KeyManager::of(session).setSecurityKey(securityKey));
    auto media = PodMediaService::create(session);
    QTemporaryDir dir;
    if (photos > 0)
        comparePhotos(session, media, dir, photos);
    if (videoMb > 0)
        importVideo(media, dir, videoMb);
    return 0;
}

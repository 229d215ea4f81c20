// Deleting 100 selected photos and moving a folder of 100 photos on a local pod server, end to end:
// the requests each photo costs (counted at the fault proxy) and the time. Start a server with its
// proxy first and name both:
//   tools/pod-server/start-server.sh --port auto --fresh --data /tmp/bench-pod --base-file /tmp/bench-pod/base \
//     --fault-proxy-file /tmp/bench-pod/proxy --pid-file /tmp/bench-pod.pid
//   QUELVIO_TEST_POD_BASE_FILE=/tmp/bench-pod/base QUELVIO_TEST_FAULT_PROXY_FILE=/tmp/bench-pod/proxy \
//     QT_QPA_PLATFORM=offscreen build/bin/bench_media_ops [--photos N]
#include "FaultInjection.h"
#include "GrantTestPods.h"
#include "PodTestServer.h"
#include "ops/PodMediaOps.h"
#include "pod/keys/KeyManager.h"
#include "pod/resources/PodPaths.h"
#include "storage/MediaNames.h"
#include "storage/PodMediaService.h"
#include "storage/RandomNames.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <cstdio>

using namespace std::chrono_literals;
using QuelvioTest::runTask;

namespace {

const QString securityKey = QStringLiteral("bench key");

// About 200 kB that do not compress, as a small photo's do not.
QByteArray photoBytes(int seed)
{
    QByteArray bytes(200 * 1024, Qt::Uninitialized);
    QRandomGenerator random(quint32(seed + 1));
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// The photos stored in the folder as the import stores them; their items as the folder lists them.
QList<MediaItem> fill(const std::shared_ptr<PodMediaService> &media, const QString &folder, int photos)
{
    QStringList paths;
    for (int i = 0; i < photos; ++i) {
        const QString name = QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        const QString path = runTask(media->newStoredPath(folder, name));
        runTask(media->names().set(path, name, QDateTime::currentDateTimeUtc()));
        runTask(media->writeMedia(path, photoBytes(i), name));
        paths.append(path);
    }
    QList<MediaItem> items = runTask(media->listFolder(folder));
    items.removeIf([&paths](const MediaItem &item) { return !paths.contains(item.path()); });
    return items;
}

void report(const char *what, int photos, int requests, qint64 ms)
{
    std::printf("%s: %d photos in %.2f s, %d requests, %.2f per photo\n", what, photos, double(ms) / 1000.0, requests,
                double(requests) / photos);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    setAppDirName(QStringLiteral("quelvio"));
    const QStringList arguments = application.arguments();
    const int photos = arguments.contains("--photos") ? arguments[arguments.indexOf("--photos") + 1].toInt() : 100;

    const GrantTestPods::User user = GrantTestPods::createUser(QStringLiteral("benchops"), securityKey);
    const PodSessionPtr session = AuthDataManager::openSession(user.session->engine());
    KeyManager::of(session).setStoredKeyUse(KeyManager::StoredKeyUse::none);
    runTask(KeyManager::of(session).setSecurityKey(securityKey));
    auto media = PodMediaService::create(session);
    PodMediaOps ops(media);
    runTask(ops.moves().settle());

    QuelvioTest::FaultProxy proxy;
    // Every request to this account's pod passes and is counted.
    const QString pod = QRegularExpression::escape(QUrl(user.url(QString())).path());

    const QList<MediaItem> selected = fill(media, media->rootPath(), photos);
    int counted = proxy.addPatternRule("", '^' + pod, QuelvioTest::Fault());
    QElapsedTimer timer;
    timer.start();
    const BatchDeleteResult deleted = runTask(ops.deleteAll(media->rootPath(), selected), 3600s);
    const qint64 deleteMs = timer.elapsed();
    if (deleted.hasFailures())
        qFatal("some photos were not deleted: %s", qPrintable(deleted.failures().constFirst().second));
    report("delete", photos, proxy.hits(counted), deleteMs);
    proxy.removeRule(counted);

    const QString folderPath = media->rootPath() + u'/' + RandomNames::randomKey();
    runTask(media->ensureFolder(media->folderUrl(folderPath)));
    runTask(media->names().set(folderPath, QStringLiteral("Trip")));
    fill(media, folderPath, photos);
    MediaItem folder;
    for (const MediaItem &item : runTask(media->listFolder(media->rootPath()))) {
        if (item.path() == folderPath)
            folder = item;
    }
    const QString target = media->rootPath() + u'/' + RandomNames::randomKey();
    runTask(media->ensureFolder(media->folderUrl(target)));
    counted = proxy.addPatternRule("", '^' + pod, QuelvioTest::Fault());
    timer.restart();
    const QMap<QString, QString> moves = runTask(ops.moves().moveFolder(folder, target, QStringLiteral("Trip")), 3600s);
    const qint64 moveMs = timer.elapsed();
    if (moves.size() < photos + 1)
        qFatal("only %d of %d paths moved", int(moves.size()), photos + 1);
    report("move folder", photos, proxy.hits(counted), moveMs);
    return 0;
}

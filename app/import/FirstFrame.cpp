#include "import/FirstFrame.h"

#include "core/Log.h"
#include "storage/StorageErrors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <qcoro/qcoroprocess.h>

namespace FirstFrame {
namespace {

// Twice the small picture's size: the thumbnail is made from it as from any photo.
constexpr int longestSide = 800;
// Starting the helper and loading libmpv, beyond the decoding's own limit.
constexpr std::chrono::seconds startUp{10};

QString helperPath()
{
    const QString chosen = qEnvironmentVariable("QUELVIO_FRAME_HELPER");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/quelvio-frame") : chosen;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> picture(QString localPath, std::chrono::milliseconds limit)
{
    QProcess helper;
    helper.setProgram(helperPath());
    // An absolute path, so that no part of the name is read as an option.
    helper.setArguments({QString::number(longestSide), QString::number(limit.count()), QFileInfo(localPath).absoluteFilePath()});
    QCoro::Task<bool> starting = qCoro(helper).start(QIODevice::ReadOnly);
    if (!co_await starting) {
        QUELVIO_WARN << "the frame helper " << helper.program() << " could not be started: " << helper.errorString();
        co_return std::nullopt;
    }
    QCoro::Task<bool> finishing = qCoro(helper).waitForFinished(limit + startUp);
    if (!co_await finishing) {
        helper.kill();
        QCoro::Task<bool> ending = qCoro(helper).waitForFinished(std::chrono::seconds(5));
        co_await ending;
        QUELVIO_LOG << "a video gave no first frame within " << std::chrono::duration_cast<std::chrono::seconds>(limit).count() << " seconds";
        co_return std::nullopt;
    }
    if (helper.exitStatus() == QProcess::CrashExit) {
        QUELVIO_WARN << "the frame helper stopped on a video: " << helper.errorString();
        throw PodMediaException(QStringLiteral("The video could not be decoded."));
    }
    if (helper.exitCode() != 0) {
        QUELVIO_LOG << "a video gave no first frame: " << QString::fromUtf8(helper.readAllStandardError()).trimmed();
        co_return std::nullopt;
    }
    co_return helper.readAllStandardOutput();
}

} // namespace FirstFrame

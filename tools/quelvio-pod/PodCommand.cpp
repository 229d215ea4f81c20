#include "PodCommand.h"

#include "pod/session/AuthDataManager.h"
#include "pod/session/ClientCredentialsSession.h"
#include "pod/resources/ContainerListing.h"
#include "pod/keys/KeyManager.h"
#include "pod/PodErrors.h"
#include "pod/keys/PodFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

#include <QtCore/QFile>
#include <cstdio>

namespace {

const char *usage =
    "usage: quelvio-pod --profile FILE [--verbose] COMMAND [ARGS]\n"
    "  init                 create the key files of a fresh pod\n"
    "  write POD_PATH       store standard input, encrypted (--plain: as it is)\n"
    "  read POD_PATH        print a file, decrypted\n"
    "  ls POD_PATH          list a folder\n"
    "  status POD_PATH      exist, notExist, forbidden or unknown\n"
    "  get URL              print any resource as it is stored\n"
    "  change-key           re-key the pod to QUELVIO_NEW_SECURITY_KEY\n"
    "The security key comes from QUELVIO_SECURITY_KEY; paths are relative to the pod root.\n";

void print(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

QString environmentKey(const char *name)
{
    const QString key = qEnvironmentVariable(name);
    if (key.isEmpty())
        throw PodError(QStringLiteral("Set %1 to the security key.").arg(QLatin1StringView(name)));
    return key;
}

QCoro::Task<> unlock()
{
    QCoro::Task<> setting = KeyManager::instance().setSecurityKey(environmentKey("QUELVIO_SECURITY_KEY"));
    co_await setting;
}

const char *statusName(ResourceStatus status)
{
    switch (status) {
    case ResourceStatus::exist:
        return "exist";
    case ResourceStatus::notExist:
        return "notExist";
    case ResourceStatus::forbidden:
        return "forbidden";
    case ResourceStatus::unknown:
        break;
    }
    return "unknown";
}

QCoro::Task<> run(QStringList arguments)
{
    QString profilePath;
    bool plain = false;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--profile" && i + 1 < arguments.size())
            profilePath = arguments[++i];
        else if (arguments[i] == u"--plain")
            plain = true;
        else
            words.append(arguments[i]);
    }
    if (words.isEmpty() || profilePath.isEmpty())
        throw PodError(QString::fromLatin1(usage).trimmed());
    QFile profileFile(profilePath);
    if (!profileFile.open(QIODevice::ReadOnly))
        throw PodError(QStringLiteral("The profile %1 cannot be read: %2").arg(profilePath, profileFile.errorString()));
    setAppDirName();
    KeyManager::instance().setRememberSecurityKey(false);
    QCoro::Task<std::shared_ptr<ClientCredentialsSession>> signingIn =
        ClientCredentialsSession::signIn(ClientCredentialsSession::readProfile(profileFile.readAll()));
    AuthDataManager::instance().saveAuthData(co_await signingIn);
    const QString webId = AuthDataManager::instance().webId();

    const QString command = words.takeFirst();
    const QString argument = words.value(0);
    if (command == u"init") {
        QCoro::Task<> initialising = KeyManager::instance().initPodKeys(environmentKey("QUELVIO_SECURITY_KEY"));
        co_await initialising;
    } else if (command == u"write" && !argument.isEmpty()) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw PodError(QStringLiteral("Standard input cannot be read."));
        const QString content = QString::fromUtf8(input.readAll());
        if (!plain) {
            QCoro::Task<> unlocking = unlock();
            co_await unlocking;
        }
        QCoro::Task<> writing = PodFiles::writePod(argument, content,
                                                   {.encrypted = !plain, .overwrite = true, .pathType = PathType::relativeToPod});
        co_await writing;
    } else if (command == u"read" && !argument.isEmpty()) {
        QCoro::Task<> unlocking = unlock();
        co_await unlocking;
        QCoro::Task<QString> reading = PodFiles::readPod(argument, PathType::relativeToPod);
        print((co_await reading).toUtf8());
    } else if (command == u"ls") {
        QCoro::Task<ContainerListing> listing = PodResources::getResourcesInContainer(getDirUrl(argument, webId));
        const ContainerListing found = co_await listing;
        for (const QString &name : found.subDirNames())
            print(name.toUtf8() + "/\n");
        for (const QString &name : found.fileNames())
            print(name.toUtf8() + '\n');
    } else if (command == u"status" && !argument.isEmpty()) {
        const bool isFile = !argument.endsWith(u'/');
        const QString url = isFile ? getFileUrl(argument, webId) : getDirUrl(argument, webId);
        QCoro::Task<ResourceStatus> checking = PodResources::checkResourceStatus(url, isFile, true);
        print(QByteArray(statusName(co_await checking)) + '\n');
    } else if (command == u"get" && !argument.isEmpty()) {
        QCoro::Task<QByteArray> getting = PodResources::getResource(argument);
        print(co_await getting);
    } else if (command == u"change-key") {
        QCoro::Task<> changing = KeyManager::instance().changeSecurityKey(environmentKey("QUELVIO_SECURITY_KEY"),
                                                                          environmentKey("QUELVIO_NEW_SECURITY_KEY"));
        co_await changing;
    } else {
        throw PodError(QString::fromLatin1(usage).trimmed());
    }
}

} // namespace

QCoro::Task<int> runPodCommand(QStringList arguments)
{
    try {
        QCoro::Task<> running = run(std::move(arguments));
        co_await running;
        std::fflush(stdout);
        co_return 0;
    } catch (const QuelvioError &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.text()));
        co_return 1;
    }
}

// quelvio-pod: the pod data layer of Quelvio on the command line.
#include "PodCommand.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

namespace {
QCoro::Task<> runAndQuit(QStringList arguments)
{
    QCoro::Task<int> running = runPodCommand(std::move(arguments));
    const int code = co_await running;
    QCoreApplication::exit(code);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quelvio"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Diagnostic lines only on request: standard error carries the error alone.
    if (!arguments.removeAll(QStringLiteral("--verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("Quelvio.debug=false\nQuelvio.warning=false"));
    QTimer::singleShot(0, [arguments] { runAndQuit(arguments); });
    return QCoreApplication::exec();
}

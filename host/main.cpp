// The Quelvio host: owns the process, the event loop and the QML engine, and hands the engine to
// the application library in data/app.so beside it. It links none of the application's code.
#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);

    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
    if (!library.load()) {
        std::fprintf(stderr, "Quelvio: cannot load the application library: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    using Entry = bool (*)(QQmlApplicationEngine *);
    const auto start = reinterpret_cast<Entry>(library.resolve("quelvioAppStart"));
    if (!start) {
        std::fprintf(stderr, "Quelvio: the application library has no entry: %s\n", qPrintable(library.errorString()));
        return 1;
    }

    // Declared after the library so that it is destroyed first, while the library's code is still mapped.
    QQmlApplicationEngine engine;
    if (!start(&engine))
        return 1;
    return application.exec();
}

// A scripted fling and a scripted scrub through the timeline of 100,000 items in a real window
// (run under Xvfb, with the basic render loop so that all UI work is on one thread). For every
// frame it adds the time spent moving the view (the layout's window, and the delegates QML binds
// or creates for it, in processor time) to the polish and synchronisation times the scene graph
// reports, and prints the longest and the 99th percentile (target: under 8 ms), with the most
// delegates one frame created against a screenful. Tiles are the test harness's plain squares.
#include "library/MediaItemModel.h"
#include "timeline/TimelineContent.h"
#include "timeline/TimelineView.h"
#include "SyntheticLibrary.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <algorithm>
#include <cstdio>
#include <ctime>

Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_TimelinePlugin)

namespace {

// The scene graph's own polish and sync times of the last frame, in milliseconds.
int lastPolishAndSync = 0;
QtMessageHandler defaultHandler = nullptr;

void readFrameTiming(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression timing(QStringLiteral("frame rendered in \\d+ms, polish=(\\d+), sync=(\\d+)"));
    if (qstrcmp(context.category, "qt.scenegraph.time.renderloop") == 0) {
        const QRegularExpressionMatch match = timing.match(message);
        if (match.hasMatch())
            lastPolishAndSync = match.captured(1).toInt() + match.captured(2).toInt();
        return;
    }
    defaultHandler(type, context, message);
}

struct FrameCosts {
    std::vector<double> ms;
    double longestMoving = 0;
    int longestPolishAndSync = 0;
    qsizetype mostCreated = 0;
    qsizetype screenful = 0;

    void print(const char *name)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("%-6s frames=%zu longest=%.2f ms p99=%.2f ms median=%.2f ms (longest moving %.2f ms, longest polish+sync %d ms) "
                    "most_delegates_created=%lld screenful=%lld\n",
                    name, ms.size(), ms.back(), ms[ms.size() * 99 / 100], ms[ms.size() / 2], longestMoving, longestPolishAndSync,
                    qlonglong(mostCreated), qlonglong(screenful));
    }
};

// Processor time of this thread: on a shared machine the wall clock also counts the waits for a core.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Moves the view to each position in turn, one per frame, and records what each frame cost.
FrameCosts run(QQuickWindow *window, QQuickItem *flickable, TimelineView *view, const std::vector<double> &positions)
{
    FrameCosts costs;
    qsizetype created = 0;
    const QMetaObject::Connection counting = QObject::connect(
        view->tiles(), &QAbstractItemModel::rowsInserted, [&created](const QModelIndex &, int first, int last) { created += last - first + 1; });
    for (const double y : positions) {
        created = 0;
        const double start = threadCpuMs();
        flickable->setProperty("contentY", y);
        const double moving = threadCpuMs() - start;
        lastPolishAndSync = 0;
        QEventLoop frame;
        QObject::connect(window, &QQuickWindow::frameSwapped, &frame, &QEventLoop::quit);
        // A position the view is already at changes nothing on screen: no frame comes then.
        QTimer::singleShot(1000, &frame, &QEventLoop::quit);
        window->update();
        frame.exec();
        costs.ms.push_back(moving + lastPolishAndSync);
        costs.longestMoving = std::max(costs.longestMoving, moving);
        costs.longestPolishAndSync = std::max(costs.longestPolishAndSync, lastPolishAndSync);
        costs.mostCreated = std::max(costs.mostCreated, created);
        costs.screenful = std::max(costs.screenful, qsizetype(view->tiles()->count()));
    }
    QObject::disconnect(counting);
    return costs;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop.debug=true");
    QGuiApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    defaultHandler = qInstallMessageHandler(readFrameTiming);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Quelvio");
    QCoreApplication::setApplicationName("QuelvioTimelineScrollBench");
    QSettings().setValue("quelvio.themeMode", "light");
    QQuickStyle::setStyle("Material");

    TimelineContent content;
    content.setClock(SyntheticLibrary::clock());
    content.update({}, SyntheticLibrary::items(), SyntheticLibrary::items());
    MediaItemModel items;
    items.setItems(content.items());
    content.announce();

    QQmlApplicationEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    engine.setInitialProperties({{"content", QVariant::fromValue(&content)}, {"items", QVariant::fromValue(&items)}});
    engine.load(QUrl::fromLocalFile(QUELVIO_HARNESS_QML));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    auto *timeline = window->property("timeline").value<QQuickItem *>();
    auto *flickable = timeline->property("flickable").value<QQuickItem *>();
    auto *view = qobject_cast<TimelineView *>(timeline->property("view").value<QObject *>());
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const double end = std::max(0.0, view->contentHeight() - flickable->height());
    std::printf("content: %lld items, %d lines, %.0f px\n", qlonglong(content.items().size()), view->lineCount(), view->contentHeight());

    // A fast fling: 12,000 logical pixels a second at 60 frames a second, from four places.
    std::vector<double> fling;
    for (const double start : {0.0, end * 0.25, end * 0.5, end * 0.75}) {
        for (int frame = 0; frame < 150; ++frame)
            fling.push_back(std::min(end, start + frame * 200.0));
    }
    run(window, flickable, view, fling).print("fling");

    // A scrub: every frame somewhere else, nothing on screen shared with the frame before.
    std::vector<double> scrub;
    QRandomGenerator random(11);
    for (int frame = 0; frame < 300; ++frame)
        scrub.push_back(random.bounded(end));
    run(window, flickable, view, scrub).print("scrub");
    return 0;
}

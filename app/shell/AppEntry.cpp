#include "shell/AppEntry.h"

#include "core/Log.h"
#include "media/ThumbnailProvider.h"
#include "media/preview/PreviewPictures.h"
#include "shell/QmlModules.h"
#include "shell/WindowSetup.h"
#include "ui/ThemeSettings.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QFontDatabase>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <clocale>

Q_IMPORT_QML_PLUGIN(Quelvio_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_AlbumsPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_BrowserPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Quelvio_PreviewPlugin)

bool quelvioAppStart(QQmlApplicationEngine *engine)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quelvio"));
    QCoreApplication::setApplicationName(QStringLiteral("Quelvio"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELVIO_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // libmpv parses numbers with the C library and refuses to start under a locale whose decimal
    // separator is not a point; set once here, after Qt has set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")) < 0)
        QUELVIO_LOG << "the icon font could not be loaded";

    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // A module that is not installed would otherwise show as a page of QML errors, or not at all.
    if (const QList<QmlModule> missing = QmlModules::missing(*engine, QmlModules::window()); !missing.isEmpty()) {
        QUELVIO_WARN << "cannot start: " << QmlModules::missingText(missing);
        return false;
    }
    engine->addImageProvider(QStringLiteral("thumbnails"), new ThumbnailProvider);
    engine->addImageProvider(QStringLiteral("preview"), new PreviewImageProvider);
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Quelvio/Frame/Main.qml")));
    if (engine->rootObjects().isEmpty())
        return false;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window)
        return false;
    WindowSetup::apply(*window);
    // The first frame is drawn in the saved theme: the window shows once its mode is read.
    auto *theme = window->property("themeSettings").value<ThemeSettings *>();
    if (!theme || theme->loaded()) {
        WindowSetup::show(*window);
        return true;
    }
    QObject::connect(theme, &ThemeSettings::changed, window, [window, theme] {
        if (theme->loaded() && !window->isVisible())
            WindowSetup::show(*window);
    });
    return true;
}

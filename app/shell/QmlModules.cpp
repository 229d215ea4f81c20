/*
 * Finds out which QML modules cannot be imported by compiling a tiny component for each, and turns
 * the failures into text that names the package to install. Start-up checks the window() list
 * before loading the main QML, while the file picker's list is checked only when filePickerProblem
 * is first read.
 */
#include "shell/QmlModules.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

QmlModules::QmlModules(QQmlEngine &engine)
    : m_engine(engine)
{
}

// The QML engine calls this to make its singleton; the constructor needs an engine reference, so
// QML cannot construct the object by itself.
QmlModules *QmlModules::create(QQmlEngine *engine, QJSEngine *)
{
    return new QmlModules(*engine);
}

const QList<QmlModule> &QmlModules::window()
{
    // Modules that share a package are still listed singly, because each import is tested by its
    // own URI.
    static const QList<QmlModule> modules{
        {QStringLiteral("QtQml"), QStringLiteral("qml6-module-qtqml")},
        {QStringLiteral("QtQml.Models"), QStringLiteral("qml6-module-qtqml-models")},
        {QStringLiteral("QtQml.WorkerScript"), QStringLiteral("qml6-module-qtqml-workerscript")},
        {QStringLiteral("QtQuick"), QStringLiteral("qml6-module-qtquick")},
        {QStringLiteral("QtQuick.Window"), QStringLiteral("qml6-module-qtquick-window")},
        {QStringLiteral("QtQuick.Templates"), QStringLiteral("qml6-module-qtquick-templates")},
        {QStringLiteral("QtQuick.Controls"), QStringLiteral("qml6-module-qtquick-controls")},
        {QStringLiteral("QtQuick.Controls.Material"), QStringLiteral("qml6-module-qtquick-controls")},
        {QStringLiteral("QtQuick.Controls.Material.impl"), QStringLiteral("qml6-module-qtquick-controls")},
        {QStringLiteral("QtQuick.Layouts"), QStringLiteral("qml6-module-qtquick-layouts")},
        {QStringLiteral("QtQuick.Shapes"), QStringLiteral("qml6-module-qtquick-shapes")},
        {QStringLiteral("QtQuick.Dialogs"), QStringLiteral("qml6-module-qtquick-dialogs")},
    };
    return modules;
}

const QList<QmlModule> &QmlModules::filePicker()
{
    static const QList<QmlModule> modules{
        {QStringLiteral("QtQuick.Dialogs"), QStringLiteral("qml6-module-qtquick-dialogs")},
        {QStringLiteral("QtQuick.Dialogs.quickimpl"), QStringLiteral("qml6-module-qtquick-dialogs")},
        {QStringLiteral("Qt.labs.folderlistmodel"), QStringLiteral("qml6-module-qt-labs-folderlistmodel")},
    };
    return modules;
}

QList<QmlModule> QmlModules::missing(QQmlEngine &engine, const QList<QmlModule> &modules)
{
    QList<QmlModule> absent;
    for (const QmlModule &module : modules) {
        // Imported under a name of its own, so that its types cannot clash with QtObject.
        QQmlComponent probe(&engine);
        // For QtQuick.Layouts the second line becomes "import QtQuick.Layouts as Probed". The text
        // is compiled but never instantiated, so a failed import shows in isError() without
        // creating any object.
        probe.setData(QStringLiteral("import QtQml\nimport %1 as Probed\nQtObject {}\n").arg(module.uri).toUtf8(), QUrl());
        if (probe.isError())
            absent.append(module);
    }
    return absent;
}

QString QmlModules::missingText(const QList<QmlModule> &missing)
{
    // An empty list gives an empty string, which filePickerProblem() takes to mean that nothing is
    // missing.
    QStringList sentences;
    for (const QmlModule &module : missing)
        sentences.append(QStringLiteral("The QML module %1 is not installed (Debian package %2).").arg(module.uri, module.package));
    return sentences.join(QLatin1Char(' '));
}

QString QmlModules::filePickerProblem()
{
    // An unset optional means not yet checked, while an empty string means checked and fine. The
    // answer is kept for the object's life, as the CONSTANT property requires, so a module
    // installed meanwhile is not noticed.
    if (!m_filePickerProblem) {
        const QString text = missingText(missing(m_engine, filePicker()));
        m_filePickerProblem = text.isEmpty() ? text : QStringLiteral("The file picker cannot open. ") + text;
    }
    return *m_filePickerProblem;
}

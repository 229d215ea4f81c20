#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// A QML module the application imports, and the Debian package that installs it.
struct QmlModule {
    QString uri;
    QString package;
};

// Whether the QML modules a screen needs load. A missing module stops a screen from loading; in
// Qt's fallback file dialog it crashes the process, so the picker asks here before it opens.
class QmlModules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString filePickerProblem READ filePickerProblem CONSTANT)
public:
    static QmlModules *create(QQmlEngine *engine, QJSEngine *);

    // Every module the application's own QML imports.
    [[nodiscard]] static const QList<QmlModule> &window();
    // What Qt's file dialog loads when the desktop has no dialog of its own.
    [[nodiscard]] static const QList<QmlModule> &filePicker();

    [[nodiscard]] static QList<QmlModule> missing(QQmlEngine &engine, const QList<QmlModule> &modules);
    // One sentence per missing module, naming the package that installs it.
    [[nodiscard]] static QString missingText(const QList<QmlModule> &missing);

    // Empty when the picker can open; otherwise why it cannot.
    [[nodiscard]] QString filePickerProblem();

private:
    explicit QmlModules(QQmlEngine &engine);

    QQmlEngine &m_engine;
    std::optional<QString> m_filePickerProblem;
};

// The QML modules the application needs: all of them listed, installed by the set-up, and a missing
// one named with its package.
#include "shell/QmlModules.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty string, not an error. The callers notice it through what
    // they then fail to find.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Keeps the order of the modules. Comparing URI lists also makes a failed check print the module
// names.
QStringList uris(const QList<QmlModule> &modules)
{
    QStringList list;
    for (const QmlModule &module : modules)
        list.append(module.uri);
    return list;
}

} // namespace

class TestQmlModules : public QObject {
    Q_OBJECT

private slots:
    void everyImportIsListed()
    {
        const QStringList listed = uris(QmlModules::window());
        // Multiline mode lets "^" match at each line start. The capture ends at the first
        // character that is neither a word character nor a dot, so "import QtQuick.Controls as C"
        // gives "QtQuick.Controls". Imports of a quoted path do not match.
        const QRegularExpression import(QStringLiteral("^import\\s+([A-Za-z][\\w.]*)"), QRegularExpression::MultilineOption);
        int seen = 0;
        QDirIterator files(QStringLiteral(QUELVIO_SOURCE_DIR "/app"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            for (const QRegularExpressionMatch &match : import.globalMatch(readAll(path))) {
                const QString uri = match.captured(1);
                ++seen;
                // The application's own modules are counted but need not be listed.
                if (!uri.startsWith(QStringLiteral("Quelvio.")))
                    QVERIFY2(listed.contains(uri), qPrintable(path + ": " + uri));
            }
        }
        // Guards against passing on nothing, as with a wrong directory or a pattern that no longer
        // matches.
        QVERIFY(seen > 100);
    }

    void theSetUpInstallsEveryPackage()
    {
        const QString setup = readAll(QStringLiteral(QUELVIO_SOURCE_DIR "/tools/setup.sh"));
        // The name needs white space on both sides, so "qml6-module-qtquick" is not satisfied by a
        // longer name such as "qml6-module-qtquick-controls".
        for (const QmlModule &module : QmlModules::window() + QmlModules::filePicker())
            QVERIFY2(setup.contains(QRegularExpression("\\s" + QRegularExpression::escape(module.package) + "\\s")), qPrintable(module.package));
    }

    void everyModuleLoads()
    {
        QQmlEngine engine;
        QCOMPARE(uris(QmlModules::missing(engine, QmlModules::window() + QmlModules::filePicker())), QStringList());
    }

    void aMissingModuleIsNamedWithItsPackage()
    {
        QQmlEngine engine;
        // One module that loads and one that does not: only the second may be reported.
        const QList<QmlModule> asked{{"QtQuick", "qml6-module-qtquick"}, {"Quelvio.Absent", "qml6-module-quelvio-absent"}};
        const QList<QmlModule> missing = QmlModules::missing(engine, asked);
        QCOMPARE(uris(missing), QStringList{"Quelvio.Absent"});
        QCOMPARE(QmlModules::missingText(missing), QString("The QML module Quelvio.Absent is not installed (Debian package qml6-module-quelvio-absent)."));
    }
};

QTEST_MAIN(TestQmlModules)
#include "tst_qmlmodules.moc"

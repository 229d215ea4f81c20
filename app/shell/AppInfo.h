/*
 * Offers QML a singleton of read-only texts; as the properties are CONSTANT, bindings get no
 * change signal and the values must not vary while the application runs.
 */
#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The application's name, version and the addresses of its pages, fixed when it is built.
class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString projectUrl READ projectUrl CONSTANT)
    Q_PROPERTY(QString changelogUrl READ changelogUrl CONSTANT)
    Q_PROPERTY(QString installersUrl READ installersUrl CONSTANT)
    Q_PROPERTY(QString appUrl READ appUrl CONSTANT)
    Q_PROPERTY(QString inviteSubject READ inviteSubject CONSTANT)
    Q_PROPERTY(QString inviteMessage READ inviteMessage CONSTANT)
public:
    using QObject::QObject;

    // Also fills the invitation's {appName}, while inviteSubject() spells the name out itself, so
    // a rename must touch both.
    [[nodiscard]] QString name() const { return QStringLiteral("Quelvio"); }
    [[nodiscard]] QString version() const;
    // The four addresses come from macros that must expand to string literals, as QStringLiteral
    // takes nothing else.
    [[nodiscard]] QString projectUrl() const;
    [[nodiscard]] QString changelogUrl() const;
    [[nodiscard]] QString installersUrl() const;
    [[nodiscard]] QString appUrl() const;
    [[nodiscard]] QString inviteSubject() const;
    [[nodiscard]] QString inviteMessage() const;
};

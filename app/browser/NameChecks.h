#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

// The name rules, for the dialogs that ask for a name: each gives the message that says why a
// name cannot be used, or nothing when it can.
class NameChecks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString albumName(const QString &name, const QString &currentName, const QStringList &existingNames) const;
    // formerName: the current name of a file being renamed, so that its kind cannot change.
    Q_INVOKABLE QString itemName(const QString &name, bool isFolder, const QString &formerName) const;
};

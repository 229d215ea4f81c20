#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The security-key fields of the key prompt and the pod set-up: a key must be typed, and where it
// is asked for twice, typed the same both times. Each answer is the message under its field, or
// an empty string when the field is fine.
class SecurityKeyValidator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString keyError(const QString &key);
    // retypeAsked is false where the key is typed once (the update of an existing pod).
    Q_INVOKABLE static QString retypeError(const QString &key, const QString &retyped, bool retypeAsked);
};

#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The pod server the login screen offers when none was used before, for the screens outside the
// sign-in that name it (the status bar), so that they show the same one.
class DefaultPodServer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString address READ address CONSTANT)
public:
    using QObject::QObject;

    [[nodiscard]] QString address() const;
};

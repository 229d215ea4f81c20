#pragma once

#include "LoggedMessages.h"

namespace QuelvioTest {

// Collects what the QML engine warns about (binding loops, type errors, missing properties)
// while it lives.
class QmlWarnings : public LoggedMessages {
public:
    QmlWarnings()
        : LoggedMessages(&isQmlWarning)
    {
    }

private:
    static bool isQmlWarning(QtMsgType type, const QString &message)
    {
        return type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1StringView(".qml:"));
    }
};

} // namespace QuelvioTest

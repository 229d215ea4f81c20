#pragma once

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

namespace QuelvioTest {

// Collects what the QML engine warns about (binding loops, type errors, missing properties)
// while it lives; every message passes on to the test's own output as well.
class QmlWarnings {
public:
    QmlWarnings()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&QmlWarnings::handle);
    }
    ~QmlWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    QmlWarnings(const QmlWarnings &) = delete;
    QmlWarnings &operator=(const QmlWarnings &) = delete;

    [[nodiscard]] const QStringList &seen() const { return m_seen; }
    void clear() { m_seen.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current && type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1StringView(".qml:")))
            s_current->m_seen.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QmlWarnings *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_seen;
};

} // namespace QuelvioTest

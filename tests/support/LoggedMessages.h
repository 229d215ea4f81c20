/*
 * Hooks into Qt's message handling for the lifetime of an object and chains to the handler
 * installed before. Qt takes a plain function pointer, so handle() finds its collector through
 * static members; for that reason only one object may exist at a time.
 */
#pragma once

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

namespace QuelvioTest {

// Collects the messages logged while it lives that `keep` accepts; every message passes on to the
// test's own output as well.
class LoggedMessages {
public:
    using Filter = bool (*)(QtMsgType, const QString &);

    explicit LoggedMessages(Filter keep = nullptr)
        : m_keep(keep)
    {
        // Set before the handler is installed, so that it finds the collector from the first
        // message on.
        s_current = this;
        s_previous = qInstallMessageHandler(&LoggedMessages::handle);
    }
    ~LoggedMessages()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    LoggedMessages(const LoggedMessages &) = delete;
    LoggedMessages &operator=(const LoggedMessages &) = delete;

    [[nodiscard]] const QStringList &seen() const { return m_seen; }
    void clear() { m_seen.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Without a filter, each message is kept.
        if (s_current && (!s_current->m_keep || s_current->m_keep(type, message)))
            s_current->m_seen.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline LoggedMessages *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    Filter m_keep;
    QStringList m_seen;
};

} // namespace QuelvioTest

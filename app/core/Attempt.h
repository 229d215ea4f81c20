#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <memory>

// "Newest wins" for work that a screen may start again before the last run has answered: a
// reload of the listing, a sign-in attempt. Each run takes an Attempt and, after every wait,
// goes on only while it is current: its owner still lives and no later run (or a cancel) has
// superseded it.
class Attempts {
public:
    class Attempt {
    public:
        [[nodiscard]] bool isCurrent() const { return m_owner && *m_latest == m_number; }
        explicit operator bool() const { return isCurrent(); }

    private:
        friend class Attempts;
        Attempt(QObject *owner, std::shared_ptr<quint64> latest)
            : m_owner(owner), m_latest(std::move(latest)), m_number(*m_latest)
        {
        }

        QPointer<QObject> m_owner;
        std::shared_ptr<quint64> m_latest;
        quint64 m_number;
    };

    explicit Attempts(QObject *owner) : m_owner(owner) {}

    // Supersedes every earlier attempt.
    [[nodiscard]] Attempt begin()
    {
        ++*m_latest;
        return Attempt(m_owner, m_latest);
    }
    // Supersedes every earlier attempt without starting one.
    void cancel() { ++*m_latest; }

private:
    QObject *m_owner;
    std::shared_ptr<quint64> m_latest = std::make_shared<quint64>(0);
};

#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <exception>

// Base of every failure that crosses a co_await. The text form is the class name, ": " and the
// message; the message alone is what users see.
class QuelvioError : public std::exception {
public:
    explicit QuelvioError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] virtual QString className() const { return QStringLiteral("QuelvioError"); }
    [[nodiscard]] QString text() const { return className() + QStringLiteral(": ") + m_message; }
    // The message, for places that only know std::exception (test runners, crash reports).
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Declares an error class whose text form starts with its own name.
#define QUELVIO_ERROR_CLASS(Name, Base)                                                            \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        [[nodiscard]] QString className() const override { return QStringLiteral(#Name); }         \
    };

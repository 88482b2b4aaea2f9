#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace velmarin {

// A failure with a message for the user; handlers let it reach the error report.
class Failure : public std::exception
{
public:
    explicit Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The file could not be written. The reason is for the user, empty where the file is missing
// or read-only, which the program's own message already says.
class WriteFailure : public Failure
{
public:
    explicit WriteFailure(QString message, QString reason = {})
        : Failure(std::move(message)), m_reason(std::move(reason))
    {
    }
    const QString& reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

// The file is being written by another window of the program, or held by another program: busy,
// not read-only.
class BusyFailure : public WriteFailure
{
public:
    using WriteFailure::WriteFailure;
};

} // namespace velmarin

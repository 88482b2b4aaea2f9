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

// The file could not be written; the old content is still in place.
class WriteFailure : public Failure
{
public:
    using Failure::Failure;
};

} // namespace velmarin

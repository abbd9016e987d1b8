#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// An answer body that is not JSON, or whose JSON does not have the expected shape or types.
class DecodingError : public std::exception
{
public:
    explicit DecodingError(const QString &detail)
        : m_detail(detail.toUtf8())
    {
    }

    QString detail() const { return QString::fromUtf8(m_detail); }
    const char *what() const noexcept override { return m_detail.constData(); }

private:
    QByteArray m_detail;
};

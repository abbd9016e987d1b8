#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of the network or the file system, carrying that layer's own text (Qt's, which shows in
// Spanish once Qt's Spanish catalogues are loaded).
class SystemError : public std::exception
{
public:
    // number: the errno behind it, when known.
    explicit SystemError(QString text, int number = 0)
        : m_text(std::move(text))
        , m_what(m_text.toUtf8())
        , m_number(number)
    {
    }

    const QString &text() const { return m_text; }
    int number() const { return m_number; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
    int m_number;
};

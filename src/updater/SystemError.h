#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of the network or the file system, carrying that layer's own text (Qt's, which shows in
// Spanish once Qt's Spanish catalogues are loaded).
class SystemError : public std::exception
{
public:
    explicit SystemError(QString text)
        : m_text(std::move(text))
        , m_what(m_text.toUtf8())
    {
    }

    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
};

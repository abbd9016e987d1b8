#pragma once

#include <QByteArray>
#include <QMetaEnum>
#include <QNetworkReply>

#include <exception>

// A request that got no HTTP answer: refused, dropped, timed out or cancelled. Carries the network
// layer's own error unchanged.
class TransportError : public std::exception
{
public:
    explicit TransportError(QNetworkReply::NetworkError error)
        : m_error(error)
        , m_what(QByteArray("no HTTP response: ") + QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error))
    {
    }

    QNetworkReply::NetworkError error() const { return m_error; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_error;
    QByteArray m_what;
};

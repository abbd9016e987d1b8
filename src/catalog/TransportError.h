#pragma once

#include <QNetworkReply>

#include <exception>

// A request that got no HTTP answer: refused, dropped, timed out or cancelled. Carries the network
// layer's own error unchanged.
class TransportError : public std::exception
{
public:
    explicit TransportError(QNetworkReply::NetworkError error)
        : m_error(error)
    {
    }

    QNetworkReply::NetworkError error() const { return m_error; }
    const char *what() const noexcept override { return "no HTTP response"; }

private:
    QNetworkReply::NetworkError m_error;
};

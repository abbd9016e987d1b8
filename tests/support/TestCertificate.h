#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

// A self-signed certificate for 127.0.0.1, made with the openssl command when constructed. The server
// side presents it; the client side trusts it and nothing else.
class TestCertificate
{
public:
    TestCertificate();

    bool isValid() const { return !m_certificate.isNull() && !m_key.isNull(); }
    QSslConfiguration serverConfiguration() const;
    QSslConfiguration clientConfiguration() const;

private:
    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

#pragma once

#include <QSslConfiguration>

// A self-signed certificate for 127.0.0.1 (valid 2000 to 2100) for fake servers that speak HTTPS, and
// the switch that makes this process's clients trust it.
struct LoopbackTls
{
    // The server side: the certificate and its private key.
    static QSslConfiguration serverConfiguration();
    // Adds the certificate to the default configuration's authorities; requests made afterwards trust it.
    static void trustInClients();
};

#include "LoopbackTls.h"

#include <QSslCertificate>
#include <QSslKey>

namespace {

// Made once with openssl (EC P-256, subjectAltName IP:127.0.0.1); a test fixture, trusted nowhere else.
const QByteArray certificatePem = R"(-----BEGIN CERTIFICATE-----
MIIBXDCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABPCrApYYfy5jvD1N
88OkR3cZFIZo+BOWT6+6QhRPBk1N0PvJeBcVtuvpV+udKIssq0LCB2Tg8Bv+p9aq
gvhLK8ejQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQUqAJnGEwflQZpMYJErR1l8/u98hIwCgYIKoZIzj0EAwIDSAAwRQIgOw71
pqlVGD5JSmVwhGl2j8QmXfG9n9pAX4e6iqFDY6ICIQC45SCvdFMLI55utXJ6L15w
WzjthGGyj5KAlCVPlX2GSA==
-----END CERTIFICATE-----
)";

const QByteArray privateKeyPem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQglNP3Asx0YN+YwvUJ
DPTUGzKyK/nEhD8TcBvi/BHF/xihRANCAATwqwKWGH8uY7w9TfPDpEd3GRSGaPgT
lk+vukIUTwZNTdD7yXgXFbbr6VfrnSiLLKtCwgdk4PAb/qfWqoL4SyvH
-----END PRIVATE KEY-----
)";

QSslCertificate certificate()
{
    return QSslCertificate(certificatePem, QSsl::Pem);
}

} // namespace

QSslConfiguration LoopbackTls::serverConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate());
    configuration.setPrivateKey(QSslKey(privateKeyPem, QSsl::Ec, QSsl::Pem));
    return configuration;
}

void LoopbackTls::trustInClients()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificate());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

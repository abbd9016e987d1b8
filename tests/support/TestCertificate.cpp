/*
 * Makes an EC key and a self-signed certificate in a temporary directory by running openssl req,
 * then reads both back. If openssl fails, times out, or the files cannot be opened, the members
 * stay null and isValid() is false. serverConfiguration presents the pair, and clientConfiguration
 * trusts this certificate as its only authority.
 */
#include "TestCertificate.h"

#include <QFile>
#include <QProcess>

TestCertificate::TestCertificate()
{
    const QString certificatePath = m_dir.filePath(QStringLiteral("certificate.pem"));
    const QString keyPath = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), certificatePath});
    // openssl gets up to 60 s to finish, and it must exit normally with code 0.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return;
    QFile certificateFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return;
    m_certificate = QSslCertificate(&certificateFile, QSsl::Pem);
    m_key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
}

QSslConfiguration TestCertificate::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(m_key);
    return configuration;
}

QSslConfiguration TestCertificate::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the default authorities, so clients trust nothing else.
    configuration.setCaCertificates({m_certificate});
    return configuration;
}

#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The self-updater's own failures; each has the Spanish text the user sees.
class UpdaterError : public std::exception
{
public:
    enum Code {
        unavailable,
        invalidResponse,
        unsafeURL,
        invalidFile,
        invalidApplication,
        installationFailed,
        downloadFailed,
        // Beyond a ceiling or a deadline, or cut short by the network or the disk.
        noConnection,
        listTooLarge,
        listTimedOut,
        archiveTooLarge,
        downloadTimedOut,
        downloadInterrupted,
        noSpaceToDownload,
        unpackFailed,
        noSpaceToInstall,
    };

    // detail: what lay behind it, for the log only (never shown, never a credential or a query string).
    explicit UpdaterError(Code code, const QString &detail = {});

    Code code() const { return m_code; }
    QString message() const;
    // The code's name, then the detail: the line the log keeps.
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Code m_code;
    QByteArray m_what;
};

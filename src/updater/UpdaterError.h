#pragma once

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

    explicit UpdaterError(Code code)
        : m_code(code)
    {
    }

    Code code() const { return m_code; }
    QString message() const;
    const char *what() const noexcept override;

private:
    Code m_code;
};

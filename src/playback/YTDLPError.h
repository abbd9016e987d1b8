#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The failures of a yt-dlp operation. Thrown by YTDLPService and YTDLPEngine; errorDescription() is the
// text shown to the user.
class YTDLPError : public std::exception
{
public:
    enum class Kind {
        Process,           // yt-dlp exited with a non-zero status; output() holds everything it printed
        MissingExecutable, // no packaged yt-dlp program was found
        InvalidOutput,     // yt-dlp succeeded but what it printed cannot be used
    };

    static YTDLPError process(const QString &output);
    static YTDLPError missingExecutable();
    static YTDLPError invalidOutput();

    Kind kind() const { return m_kind; }
    // The combined standard output and standard error of a failed run; empty for the other kinds.
    const QString &output() const { return m_output; }
    QString errorDescription() const;
    const char *what() const noexcept override;

    bool operator==(const YTDLPError &other) const { return m_kind == other.m_kind && m_output == other.m_output; }

private:
    YTDLPError(Kind kind, const QString &output);

    Kind m_kind;
    QString m_output;
    QByteArray m_what;
};

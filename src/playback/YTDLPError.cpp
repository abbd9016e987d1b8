/*
 * Builds the three kinds of yt-dlp failure together with their Spanish user-facing text. The
 * constructor stores that text as UTF-8, so what() can return a pointer that stays valid as long
 * as the error exists.
 */
#include "playback/YTDLPError.h"

YTDLPError::YTDLPError(Kind kind, const QString &output)
    : m_kind(kind)
    , m_output(output)
{
    m_what = errorDescription().toUtf8();
}

YTDLPError YTDLPError::process(const QString &output)
{
    return YTDLPError(Kind::Process, output);
}

YTDLPError YTDLPError::missingExecutable()
{
    return YTDLPError(Kind::MissingExecutable, {});
}

YTDLPError YTDLPError::invalidOutput()
{
    return YTDLPError(Kind::InvalidOutput, {});
}

QString YTDLPError::errorDescription() const
{
    switch (m_kind) {
    case Kind::Process:
        // A failed run's own output is shown whenever there is any.
        return m_output.isEmpty() ? QStringLiteral("YouTube rechazó la solicitud.") : m_output;
    case Kind::MissingExecutable:
        return QStringLiteral("Falta el motor de reproducción.");
    case Kind::InvalidOutput:
        return QStringLiteral("No se pudo obtener el audio.");
    }
    return {};
}

const char *YTDLPError::what() const noexcept
{
    return m_what.constData();
}

/*
 * Maps each UpdaterError code to two texts: the Spanish sentence the user reads, and a name that,
 * with the optional detail after it, makes the line the log keeps. The constructor builds that log
 * line once and holds it in m_what, so what() returns a pointer that stays valid as long as the
 * error lives.
 */
#include "updater/UpdaterError.h"

// Each enumerator returns its own sentence.
QString UpdaterError::message() const
{
    switch (m_code) {
    case unavailable:
        return QStringLiteral("Canal de actualizaciones para Linux aún no está publicado.");
    case invalidResponse:
        return QStringLiteral("No se pudo comprobar la actualización.");
    case unsafeURL:
        return QStringLiteral("La descarga no usa una conexión segura.");
    case invalidFile:
        return QStringLiteral("La descarga no pasó la verificación de seguridad.");
    case invalidApplication:
        return QStringLiteral("La aplicación descargada no corresponde a ZeduZizuz.");
    case installationFailed:
        return QStringLiteral("El sistema no permitió instalar la actualización automáticamente.");
    case downloadFailed:
        return QStringLiteral("No se pudo descargar la actualización.");
    case noConnection:
        return QStringLiteral("No se pudo conectar con el servicio de actualizaciones.");
    case listTooLarge:
        return QStringLiteral("El servicio de actualizaciones envió una respuesta demasiado grande.");
    case listTimedOut:
        return QStringLiteral("El servicio de actualizaciones tardó demasiado en responder.");
    case archiveTooLarge:
        return QStringLiteral("La descarga supera el tamaño máximo de una actualización.");
    case downloadTimedOut:
        return QStringLiteral("La descarga de la actualización tardó demasiado.");
    case downloadInterrupted:
        return QStringLiteral("La descarga de la actualización se interrumpió.");
    case noSpaceToDownload:
        return QStringLiteral("No hay espacio suficiente para descargar la actualización.");
    case unpackFailed:
        return QStringLiteral("No se pudo preparar la actualización para instalarla.");
    case noSpaceToInstall:
        return QStringLiteral("No hay espacio suficiente para instalar la actualización.");
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer; the user
    // then sees no text.
    return {};
}

namespace {

// Spells each enumerator exactly as in the source, so a log line starts with the code's own name.
// The results are string literals, which live for the whole program.
const char *codeName(UpdaterError::Code code)
{
    using enum UpdaterError::Code;
    switch (code) {
    case unavailable:
        return "unavailable";
    case invalidResponse:
        return "invalidResponse";
    case unsafeURL:
        return "unsafeURL";
    case invalidFile:
        return "invalidFile";
    case invalidApplication:
        return "invalidApplication";
    case installationFailed:
        return "installationFailed";
    case downloadFailed:
        return "downloadFailed";
    case noConnection:
        return "noConnection";
    case listTooLarge:
        return "listTooLarge";
    case listTimedOut:
        return "listTimedOut";
    case archiveTooLarge:
        return "archiveTooLarge";
    case downloadTimedOut:
        return "downloadTimedOut";
    case downloadInterrupted:
        return "downloadInterrupted";
    case noSpaceToDownload:
        return "noSpaceToDownload";
    case unpackFailed:
        return "unpackFailed";
    case noSpaceToInstall:
        return "noSpaceToInstall";
    }
    // A value outside the enumeration is logged under the class's name.
    return "UpdaterError";
}

} // namespace

// For example, downloadFailed with detail "HTTP 503" gives "downloadFailed: HTTP 503"; with no
// detail, just "downloadFailed".
UpdaterError::UpdaterError(Code code, const QString &detail)
    : m_code(code)
    , m_what(codeName(code))
{
    // The separator goes in only with a detail, so an empty one leaves no trailing ": ".
    if (!detail.isEmpty())
        m_what += ": " + detail.toUtf8();
}

#include "updater/UpdaterError.h"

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
    }
    return {};
}

const char *UpdaterError::what() const noexcept
{
    switch (m_code) {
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
    }
    return "UpdaterError";
}

/*
 * Returns the version fixed at build time, built once and reused.
 */
#include "platform/AppVersion.h"

QString AppVersion()
{
    static const QString version = QStringLiteral(ZZ_APP_VERSION);
    return version;
}

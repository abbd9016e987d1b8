#pragma once

#include <QString>
#include <QSysInfo>

#include <optional>

class Defaults;

// Who this guest is to a host: a client identifier kept across sessions and launches, and a display name.
struct TogetherIdentity
{
    // The identifier under "togetherClientID", made (upper-case UUID text) and stored when the key
    // holds no text.
    static QString clientID(Defaults &defaults);

    // The given name as it stands when it has anything but white space, else the computer's name, else "Equipo".
    static QString displayName(const QString &given, const std::optional<QString> &computerName);

    // The computer's pretty host name (PRETTY_HOSTNAME in the machine-info file), else its host name, or
    // nothing when both are blank.
    static std::optional<QString> computerName(const QString &machineInfoPath = QStringLiteral("/etc/machine-info"),
                                               const QString &hostName = QSysInfo::machineHostName());
};

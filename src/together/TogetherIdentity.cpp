/*
 * Supplies the guest's identity for a shared session: a client identifier read from the defaults
 * or made once and stored, and a display name that falls back from the given name to the machine's
 * pretty host name, its plain host name, then a fixed word.
 */
#include "together/TogetherIdentity.h"

#include "platform/UuidText.h"

#include "platform/Defaults.h"
#include "platform/SettingKeys.h"

#include <QFile>
#include <QUuid>

namespace {

// One value of an environment-style file: quoted with '"' (backslash escapes) or "'", or bare.
QString unquoted(const QString &raw)
{
    // Quotes open and close without being kept, and a backslash outside single quotes takes the
    // next character literally; for example "My \"Box\"" reads as My "Box", while a trailing
    // backslash is kept.
    QString value;
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (c == QLatin1Char('\\') && quote != QLatin1Char('\'') && i + 1 < raw.size()) {
            value.append(raw.at(++i));
        } else {
            value.append(c);
        }
    }
    return value;
}

} // namespace

QString TogetherIdentity::clientID(Defaults &defaults)
{
    const auto stored = defaults.value(SettingKeys::togetherClientID);
    // A stored empty text counts as missing and is replaced.
    if (stored && !stored->isEmpty())
        return *stored;
    const QString made = UuidText::format(QUuid::createUuid());
    defaults.set(SettingKeys::togetherClientID, made);
    return made;
}

QString TogetherIdentity::displayName(const QString &given, const std::optional<QString> &computerName)
{
    if (!given.trimmed().isEmpty())
        return given;
    if (computerName && !computerName->trimmed().isEmpty())
        return *computerName;
    return QStringLiteral("Equipo");
}

std::optional<QString> TogetherIdentity::computerName(const QString &machineInfoPath, const QString &hostName)
{
    std::optional<QString> name;
    QFile file(machineInfoPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString trimmed = line.trimmed();
            // Only lines starting with the key after trimming count; the value follows its 16
            // characters.
            if (!trimmed.startsWith(QStringLiteral("PRETTY_HOSTNAME=")))
                continue;
            // A later assignment overrides an earlier one, as when the file is sourced.
            name = unquoted(trimmed.mid(16));
        }
    }
    if (name && !name->trimmed().isEmpty())
        return name;
    if (!hostName.trimmed().isEmpty())
        return hostName;
    return std::nullopt;
}

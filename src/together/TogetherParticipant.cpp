/*
 * Reads one participant from the host's JSON: all five members are read, then a single ok() check
 * on the reader decides whether any participant is returned.
 */
#include "together/TogetherParticipant.h"

#include "platform/JsonReader.h"
#include "platform/OutsideName.h"

std::optional<TogetherParticipant> TogetherParticipant::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    TogetherParticipant participant;
    participant.id = reader.string(QStringLiteral("id"));
    participant.name = OutsideName::cleaned(reader.string(QStringLiteral("name")));
    participant.isHost = reader.boolean(QStringLiteral("isHost"));
    participant.isPending = reader.boolean(QStringLiteral("isPending"));
    participant.isConnected = reader.boolean(QStringLiteral("isConnected"));
    if (!reader.ok())
        return std::nullopt;
    return participant;
}

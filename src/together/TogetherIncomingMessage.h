#pragma once

#include "together/TogetherRoomState.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A message from the host that this guest acts on. Only the members of its type are meaningful.
struct TogetherIncomingMessage
{
    enum class Type { ServerWelcome, RoomState, JoinDecision, Kick, Ban, ServerError };

    Type type = Type::Kick;
    // "server_welcome": the identifier the host gives this guest (none when absent or not text), and
    // whether the host still has to approve it.
    std::optional<QString> participantId;
    bool isPending = false;
    // "room_state"
    std::optional<TogetherRoomState> state;
    // "join_decision"
    bool approved = false;
    // "server_error": the host's text, when it sent one.
    std::optional<QString> message;

    // One frame's bytes (UTF-8 JSON) read as a message, or nothing for anything to ignore: text that is
    // not a JSON object, a "type" that is not text or not known, a room state that does not decode.
    static std::optional<TogetherIncomingMessage> decode(const QByteArray &bytes);

    friend bool operator==(const TogetherIncomingMessage &, const TogetherIncomingMessage &) = default;
};

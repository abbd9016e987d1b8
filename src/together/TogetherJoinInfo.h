#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Where a listening session's host listens and which session to join, as read from a pasted join link.
// Values come only from decode(), so every field is valid.
struct TogetherJoinInfo
{
    QString host;
    int port = 0;
    QString sessionID;
    QString key;

    // The link in the text, in its URL form or its pipe form ("host|port|sid|key"), or nothing.
    static std::optional<TogetherJoinInfo> decode(const QString &text);

    // The host's WebSocket address (an IPv6 host in brackets), or nothing when the host does not make one.
    std::optional<QUrl> webSocketURL() const;

    friend bool operator==(const TogetherJoinInfo &, const TogetherJoinInfo &) = default;
};

// A decimal integer written as an optional sign and ASCII digits only, within the signed 64-bit range.
std::optional<qint64> readStrictDecimal(const QString &text);

#include "together/TogetherRoomState.h"

#include "together/TogetherJson.h"

namespace {

template<typename T>
std::optional<QList<T>> listOf(const std::optional<QJsonArray> &array)
{
    if (!array)
        return std::nullopt;
    QList<T> list;
    list.reserve(array->size());
    for (const QJsonValue &element : *array) {
        auto item = T::fromJson(element);
        if (!item)
            return std::nullopt;
        list.append(std::move(*item));
    }
    return list;
}

} // namespace

std::optional<TogetherRoomState> TogetherRoomState::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto sessionId = TogetherJson::string(object, QStringLiteral("sessionId"));
    const auto hostId = TogetherJson::string(object, QStringLiteral("hostId"));
    const auto participants = listOf<TogetherParticipant>(TogetherJson::array(object, QStringLiteral("participants")));
    const auto settings = TogetherRoomSettings::fromJson(object.value(QStringLiteral("settings")));
    const auto queue = listOf<TogetherTrack>(TogetherJson::array(object, QStringLiteral("queue")));
    const auto queueHash = TogetherJson::string(object, QStringLiteral("queueHash"));
    const auto currentIndex = TogetherJson::integer(object, QStringLiteral("currentIndex"));
    const auto isPlaying = TogetherJson::boolean(object, QStringLiteral("isPlaying"));
    const auto positionMs = TogetherJson::integer(object, QStringLiteral("positionMs"));
    const auto repeatMode = TogetherJson::integer(object, QStringLiteral("repeatMode"));
    const auto shuffleEnabled = TogetherJson::boolean(object, QStringLiteral("shuffleEnabled"));
    const auto sentAt = TogetherJson::integer(object, QStringLiteral("sentAtElapsedRealtimeMs"));
    if (!sessionId || !hostId || !participants || !settings || !queue || !queueHash || !currentIndex || !isPlaying
        || !positionMs || !repeatMode || !shuffleEnabled || !sentAt)
        return std::nullopt;
    return TogetherRoomState{*sessionId, *hostId,      *participants, *settings,       *queue,  *queueHash,
                             *currentIndex, *isPlaying, *positionMs,   *repeatMode, *shuffleEnabled, *sentAt};
}

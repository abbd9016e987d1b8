/*
 * Pins down TogetherIncomingMessage::decode on raw frames. messages() goes through every message
 * type but the room state, and through frames that must be dropped, comparing each member of the
 * result. roomStateDecodesEveryMember reads a complete room member by member, and
 * roomStateAcceptance changes one member of that room at a dotted path with changed() and checks
 * whether decode still accepts it. The rows describe a strict reader: in small messages a member
 * of the wrong JSON type reads as absent or false, while in a room state it makes decode drop the
 * whole message.
 */
#include "together/TogetherIncomingMessage.h"

#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Message = TogetherIncomingMessage;
// addColumn and QFETCH need a registered metatype, so an optional message can be a column, with an
// empty one standing for a dropped frame.
Q_DECLARE_METATYPE(std::optional<TogetherIncomingMessage>)

namespace {

// A complete room state as a host sends it.
QJsonObject roomFixture()
{
    // One raw text per line: moc does not follow raw texts across lines.
    const QByteArray json = R"({)"
                            R"("sessionId": "s1", "hostId": "h1",)"
                            R"("participants": [)"
                            R"({"id": "h1", "name": "Teléfono de Ana", "isHost": true, "isPending": false, "isConnected": true},)"
                            R"({"id": "p2", "name": "Mac", "isHost": false, "isPending": true, "isConnected": false})"
                            R"(],)"
                            R"("settings": {"allowGuestsToAddTracks": false, "allowGuestsToControlPlayback": true, "requireHostApprovalToJoin": true},)"
                            R"("queue": [)"
                            R"({"id": "Xk3mP9qLw2E", "title": "Canción", "artists": ["A", "B"], "durationSec": 213, "thumbnailUrl": "https://img.example/1.jpg"},)"
                            R"({"id": "abcdefghijk", "title": "Otra", "artists": [], "durationSec": 0, "thumbnailUrl": null},)"
                            R"({"id": "zyxwvutsrqp", "title": "Sin carátula", "artists": ["C"], "durationSec": 99})"
                            R"(],)"
                            R"("queueHash": "9f2c", "currentIndex": -3, "isPlaying": true, "positionMs": 9007199254740993,)"
                            R"("repeatMode": 2, "shuffleEnabled": false, "sentAtElapsedRealtimeMs": 123456789012)"
                            R"(})";
    // The values sit at the reader's edges: currentIndex -3 is kept though it points at no entry;
    // positionMs 9007199254740993 is 2^53 + 1, one past the integers a double holds exactly, so
    // only a read as a 64-bit integer gives it back; and sentAtElapsedRealtimeMs needs more than
    // 32 bits. The second entry's thumbnail is null and the third's is missing.
    return QJsonDocument::fromJson(json).object();
}

// Any JSON value can go in as the state, so tests can send a number, a list or an object.
QByteArray roomMessage(const QJsonValue &state)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("room_state")}, {QStringLiteral("state"), state}})
        .toJson(QJsonDocument::Compact);
}

// The fixture with one member changed (or removed, for an undefined value) at a dotted path such as
// "queue.0.durationSec" or "settings.requireHostApprovalToJoin".
QJsonValue changed(const QJsonValue &value, QStringList path, const QJsonValue &replacement)
{
    // Each level takes one step off the path: inside an array the step is an index, and otherwise
    // it is a member name.
    const QString step = path.takeFirst();
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        const int index = step.toInt();
        // Only an object member can be removed; inside an array, an undefined replacement is not
        // treated as removal.
        array[index] = path.isEmpty() ? replacement : changed(array.at(index), path, replacement);
        return array;
    }
    // A missing member reads as an empty object here, so a path through it creates the object on
    // the way.
    QJsonObject object = value.toObject();
    if (path.isEmpty()) {
        if (replacement.isUndefined())
            object.remove(step);
        else
            object.insert(step, replacement);
    } else {
        object.insert(step, changed(object.value(step), path, replacement));
    }
    return object;
}

// Expected messages set only the members their type uses; the rest keep what a default Message
// has, and messages() compares those too.
Message welcome(std::optional<QString> participantId, bool pending)
{
    Message message;
    message.type = Message::Type::ServerWelcome;
    message.participantId = participantId;
    message.isPending = pending;
    return message;
}

Message decision(bool approved)
{
    Message message;
    message.type = Message::Type::JoinDecision;
    message.approved = approved;
    return message;
}

Message ofType(Message::Type type, std::optional<QString> text = std::nullopt)
{
    Message message;
    message.type = type;
    message.message = text;
    return message;
}

} // namespace

class tst_TogetherIncomingMessage : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void roomStateDecodesEveryMember();
    void participantNamesLoseControlCharacters();
    void roomStateAcceptance_data();
    void roomStateAcceptance();
};

void tst_TogetherIncomingMessage::messages_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<std::optional<TogetherIncomingMessage>>("expected");
    // An empty optional: decode must return nothing for the row.
    const std::optional<Message> ignored;

    QTest::newRow("welcome") << QByteArray(R"({"type":"server_welcome","participantId":"p2","isPending":false})")
                             << std::optional(welcome(QStringLiteral("p2"), false));
    // Member order and extra members make no difference.
    QTest::newRow("welcome pending") << QByteArray(R"({"isPending":true,"participantId":"p2","type":"server_welcome","extra":[1]})")
                                     << std::optional(welcome(QStringLiteral("p2"), true));
    // Only a JSON true counts as pending: the text "true" and the number 1 both read as not
    // pending.
    QTest::newRow("welcome pending as text") << QByteArray(R"({"type":"server_welcome","participantId":"p2","isPending":"true"})")
                                             << std::optional(welcome(QStringLiteral("p2"), false));
    QTest::newRow("welcome pending as number") << QByteArray(R"({"type":"server_welcome","participantId":"p2","isPending":1})")
                                               << std::optional(welcome(QStringLiteral("p2"), false));
    QTest::newRow("welcome without participant") << QByteArray(R"({"type":"server_welcome","isPending":true})")
                                                 << std::optional(welcome(std::nullopt, true));
    // A participantId that is not text, such as a number or null, reads as no participant.
    QTest::newRow("welcome with a numeric participant") << QByteArray(R"({"type":"server_welcome","participantId":7})")
                                                        << std::optional(welcome(std::nullopt, false));
    QTest::newRow("welcome with a null participant") << QByteArray(R"({"type":"server_welcome","participantId":null})")
                                                     << std::optional(welcome(std::nullopt, false));

    QTest::newRow("approved") << QByteArray(R"({"type":"join_decision","approved":true})") << std::optional(decision(true));
    QTest::newRow("refused") << QByteArray(R"({"type":"join_decision","approved":false})") << std::optional(decision(false));
    // "approved" is true only for a JSON true; text or a missing member reads as refused.
    QTest::newRow("approved as text") << QByteArray(R"({"type":"join_decision","approved":"true"})") << std::optional(decision(false));
    QTest::newRow("decision without member") << QByteArray(R"({"type":"join_decision"})") << std::optional(decision(false));

    // The kick's reason is not kept: message stays empty.
    QTest::newRow("kick") << QByteArray(R"({"type":"kick","reason":"x"})") << std::optional(ofType(Message::Type::Kick));
    QTest::newRow("ban") << QByteArray(R"({"type":"ban"})") << std::optional(ofType(Message::Type::Ban));
    QTest::newRow("server error") << QByteArray("{\"type\":\"server_error\",\"message\":\"Sesi\xc3\xb3n llena\"}")
                                  << std::optional(ofType(Message::Type::ServerError, QStringLiteral("Sesión llena")));
    // A message that is not text is left empty, and the type is still server_error.
    QTest::newRow("server error with a numeric message") << QByteArray(R"({"type":"server_error","message":42})")
                                                         << std::optional(ofType(Message::Type::ServerError));
    QTest::newRow("server error without message") << QByteArray(R"({"type":"server_error"})")
                                                  << std::optional(ofType(Message::Type::ServerError));

    // Every row from here is dropped whole: unknown or capitalised types, a type that is not text,
    // a frame that is not a JSON object, and a room_state whose state is missing or is not an
    // object.
    QTest::newRow("unknown type") << QByteArray(R"({"type":"heartbeat_pong","pingId":1})") << ignored;
    QTest::newRow("type in capitals") << QByteArray(R"({"type":"KICK"})") << ignored;
    QTest::newRow("type not text") << QByteArray(R"({"type":1})") << ignored;
    QTest::newRow("no type") << QByteArray(R"({"participantId":"p2"})") << ignored;
    QTest::newRow("array") << QByteArray(R"([{"type":"kick"}])") << ignored;
    QTest::newRow("text") << QByteArray(R"("kick")") << ignored;
    QTest::newRow("null") << QByteArray("null") << ignored;
    QTest::newRow("not JSON") << QByteArray("kick") << ignored;
    QTest::newRow("truncated JSON") << QByteArray(R"({"type":"kick")") << ignored;
    QTest::newRow("empty frame") << QByteArray() << ignored;
    QTest::newRow("room state as number") << roomMessage(5) << ignored;
    QTest::newRow("room state as list") << roomMessage(QJsonArray{roomFixture()}) << ignored;
    QTest::newRow("room state missing") << QByteArray(R"({"type":"room_state"})") << ignored;
}

void tst_TogetherIncomingMessage::messages()
{
    QFETCH(QByteArray, frame);
    QFETCH(std::optional<TogetherIncomingMessage>, expected);

    const auto message = TogetherIncomingMessage::decode(frame);
    QCOMPARE(message.has_value(), expected.has_value());
    if (message) {
        QCOMPARE(int(message->type), int(expected->type));
        QCOMPARE(message->participantId, expected->participantId);
        QCOMPARE(message->isPending, expected->isPending);
        QCOMPARE(message->approved, expected->approved);
        QCOMPARE(message->message, expected->message);
        // None of these types carries a room state.
        QVERIFY(!message->state);
    }
}

void tst_TogetherIncomingMessage::roomStateDecodesEveryMember()
{
    // Every member of the room comes through, with participants and queue in the order they were
    // sent.
    const auto message = TogetherIncomingMessage::decode(roomMessage(roomFixture()));
    QVERIFY(message);
    QCOMPARE(int(message->type), int(Message::Type::RoomState));
    QVERIFY(message->state);
    const TogetherRoomState &state = *message->state;

    QCOMPARE(state.sessionId, QStringLiteral("s1"));
    QCOMPARE(state.hostId, QStringLiteral("h1"));
    QCOMPARE(state.participants.size(), 2);
    // The values in braces follow the member order id, name, isHost, isPending, isConnected, as
    // the host's entry shows.
    QVERIFY(state.participants.at(0) == (TogetherParticipant{QStringLiteral("h1"), QStringLiteral("Teléfono de Ana"), true, false, true}));
    QVERIFY(state.participants.at(1) == (TogetherParticipant{QStringLiteral("p2"), QStringLiteral("Mac"), false, true, false}));
    // In order: allowGuestsToAddTracks, allowGuestsToControlPlayback, requireHostApprovalToJoin.
    QVERIFY(state.settings == (TogetherRoomSettings{false, true, true}));
    QCOMPARE(state.queue.size(), 3);
    QVERIFY(state.queue.at(0) == (TogetherTrack{QStringLiteral("Xk3mP9qLw2E"), QStringLiteral("Canción"), {QStringLiteral("A"), QStringLiteral("B")}, 213,
                                                QStringLiteral("https://img.example/1.jpg")}));
    // A null thumbnailUrl and a missing one both give std::nullopt.
    QVERIFY(state.queue.at(1) == (TogetherTrack{QStringLiteral("abcdefghijk"), QStringLiteral("Otra"), {}, 0, std::nullopt}));
    QVERIFY(state.queue.at(2) == (TogetherTrack{QStringLiteral("zyxwvutsrqp"), QStringLiteral("Sin carátula"), {QStringLiteral("C")}, 99, std::nullopt}));
    QCOMPARE(state.queueHash, QStringLiteral("9f2c"));
    // A negative index comes back as sent; decode does not check it against the queue.
    QCOMPARE(state.currentIndex, qint64(-3));
    QCOMPARE(state.isPlaying, true);
    // Exactly 2^53 + 1: read through a double, it would become 9007199254740992.
    QCOMPARE(state.positionMs, qint64(9007199254740993));
    QCOMPARE(state.repeatMode, qint64(2));
    QCOMPARE(state.shuffleEnabled, false);
    QCOMPARE(state.sentAtElapsedRealtimeMs, qint64(123456789012));
}

void tst_TogetherIncomingMessage::participantNamesLoseControlCharacters()
{
    // A host may pass on whatever name a guest typed: an override would turn the rest of the row around.
    const QString typed = QStringLiteral("\u202EMac de Beto\u202C\u0007\u0085\u2067\u05E9\u2069");
    const auto message = TogetherIncomingMessage::decode(
        roomMessage(changed(roomFixture(), {QStringLiteral("participants"), QStringLiteral("1"), QStringLiteral("name")}, typed)));
    QVERIFY(message && message->state);
    QCOMPARE(message->state->participants.at(1).name, QStringLiteral("Mac de Beto\u05E9"));
    // The host's name, which has no such characters, is left alone.
    QCOMPARE(message->state->participants.at(0).name, QStringLiteral("Teléfono de Ana"));
}

void tst_TogetherIncomingMessage::roomStateAcceptance_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("replacement"); // undefined: the member is removed
    QTest::addColumn<bool>("decodes");

    const QJsonValue removed(QJsonValue::Undefined);
    // Members the room state cannot do without; the nested ones come from entries 0, 1 and 2, so a
    // missing member in any entry, not only the first, must drop the whole message.
    const QStringList required{QStringLiteral("sessionId"), QStringLiteral("hostId"), QStringLiteral("participants"),
                               QStringLiteral("settings"), QStringLiteral("queue"), QStringLiteral("queueHash"),
                               QStringLiteral("currentIndex"), QStringLiteral("isPlaying"), QStringLiteral("positionMs"),
                               QStringLiteral("repeatMode"), QStringLiteral("shuffleEnabled"), QStringLiteral("sentAtElapsedRealtimeMs"),
                               QStringLiteral("participants.0.id"), QStringLiteral("participants.0.name"),
                               QStringLiteral("participants.1.isHost"), QStringLiteral("participants.1.isPending"),
                               QStringLiteral("participants.1.isConnected"), QStringLiteral("settings.allowGuestsToAddTracks"),
                               QStringLiteral("settings.allowGuestsToControlPlayback"), QStringLiteral("settings.requireHostApprovalToJoin"),
                               QStringLiteral("queue.2.id"), QStringLiteral("queue.2.title"), QStringLiteral("queue.2.artists"),
                               QStringLiteral("queue.2.durationSec")};
    for (const QString &member : required)
        QTest::addRow("without %s", qPrintable(member)) << member << removed << false;
    // null counts as missing for every one of these members.
    for (const QString &member : required)
        QTest::addRow("%s null", qPrintable(member)) << member << QJsonValue(QJsonValue::Null) << false;

    // Numbers must be whole and fit in 64 bits: 1e19 is beyond 9223372036854775807, and "2" as
    // text is not a number.
    QTest::newRow("index as text") << "currentIndex" << QJsonValue(QStringLiteral("2")) << false;
    QTest::newRow("index with a fraction") << "currentIndex" << QJsonValue(1.5) << false;
    QTest::newRow("index beyond 64 bits") << "currentIndex" << QJsonValue(1e19) << false;
    QTest::newRow("position with a fraction") << "positionMs" << QJsonValue(61500.5) << false;
    // Flags must be JSON booleans, so 1, 0 and "true" are all rejected.
    QTest::newRow("playing as number") << "isPlaying" << QJsonValue(1) << false;
    QTest::newRow("playing as text") << "isPlaying" << QJsonValue(QStringLiteral("true")) << false;
    QTest::newRow("shuffle as number") << "shuffleEnabled" << QJsonValue(0) << false;
    QTest::newRow("session as number") << "sessionId" << QJsonValue(1) << false;
    // A list member given as an object, or a list entry that is not an object, rejects the
    // message.
    QTest::newRow("participants as object") << "participants" << QJsonValue(QJsonObject{}) << false;
    QTest::newRow("participant as text") << "participants.0" << QJsonValue(QStringLiteral("h1")) << false;
    QTest::newRow("settings flag as text") << "settings.allowGuestsToControlPlayback" << QJsonValue(QStringLiteral("true")) << false;
    // Artists must be a list in which every element is text.
    QTest::newRow("artist that is not text") << "queue.0.artists" << QJsonValue(QJsonArray{QStringLiteral("A"), 2}) << false;
    QTest::newRow("artists as text") << "queue.0.artists" << QJsonValue(QStringLiteral("A, B")) << false;
    QTest::newRow("duration as text") << "queue.0.durationSec" << QJsonValue(QStringLiteral("213")) << false;
    // thumbnailUrl may be missing or null, but a number rejects the message.
    QTest::newRow("thumbnail as number") << "queue.0.thumbnailUrl" << QJsonValue(5) << false;

    QTest::newRow("thumbnail removed") << "queue.0.thumbnailUrl" << removed << true;
    QTest::newRow("empty participants and queue") << "queue" << QJsonValue(QJsonArray{}) << true;
    // Members decode does not know are passed over, both at the top and inside queue entries.
    QTest::newRow("unknown member") << "roomName" << QJsonValue(QStringLiteral("Fiesta")) << true;
    QTest::newRow("unknown member of an entry") << "queue.1.album" << QJsonValue(QStringLiteral("X")) << true;
}

void tst_TogetherIncomingMessage::roomStateAcceptance()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, replacement);
    QFETCH(bool, decodes);

    // The row's path is split on dots for changed(): "queue.2.id" becomes the steps queue, 2, id.
    const QJsonValue state = changed(roomFixture(), path.split(QLatin1Char('.')), replacement);
    const auto message = TogetherIncomingMessage::decode(roomMessage(state));
    QCOMPARE(message.has_value(), decodes);
    // An accepted message must carry its room state.
    if (message)
        QVERIFY(message->state);
}

ZZ_TEST_MAIN(tst_TogetherIncomingMessage)
#include "tst_TogetherIncomingMessage.moc"

/*
 * Tests TogetherOutgoingMessage, which builds the JSON objects a guest sends: hello, heartbeat
 * ping, control request and leave. It also turns a TransportCommand into a control action, encodes
 * objects as compact JSON text and reads an uptime clock in milliseconds. The message rows compare
 * parsed JSON, so key order is free, while separate checks pin the compact layout and the integer
 * formatting. The uptime test reads /proc/uptime, so it needs a procfs.
 */
#include "together/TogetherOutgoingMessage.h"

#include "TestMain.h"

#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <limits>

// Registers TransportCommand with Qt's metatype system so it can serve as a QTest column type and
// be read back with QFETCH.
Q_DECLARE_METATYPE(TransportCommand)

class tst_TogetherOutgoingMessage : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void largeIntegersStayExact();
    void controlAction_data();
    void controlAction();
    void uptimeIsMonotonicMilliseconds();
};

void tst_TogetherOutgoingMessage::messages_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QByteArray>("expected");

    // The display name keeps its surrounding spaces and its non-ASCII letters; nothing is trimmed.
    QTest::newRow("client_hello")
        << TogetherOutgoingMessage::clientHello(QStringLiteral("s1"), QStringLiteral("k1"), QStringLiteral("C0FFEE00-0000-4000-8000-000000000001"),
                                                QStringLiteral(" Ana López "))
        << QByteArray(R"({"type":"client_hello","protocolVersion":1,"sessionId":"s1","sessionKey":"k1",)"
                      R"("clientId":"C0FFEE00-0000-4000-8000-000000000001","displayName":" Ana López "})");
    // heartbeatPing puts the same number into both pingId and clientElapsedRealtimeMs.
    QTest::newRow("heartbeat_ping") << TogetherOutgoingMessage::heartbeatPing(QStringLiteral("s1"), 123456789)
                                    << QByteArray(R"({"type":"heartbeat_ping","sessionId":"s1","pingId":123456789,"clientElapsedRealtimeMs":123456789})");
    QTest::newRow("control_request")
        << TogetherOutgoingMessage::controlRequest(QStringLiteral("s1"), QStringLiteral("p1"), QJsonObject{{QStringLiteral("type"), QStringLiteral("pause")}})
        << QByteArray(R"({"type":"control_request","sessionId":"s1","participantId":"p1","action":{"type":"pause"}})");
    QTest::newRow("client_leave") << TogetherOutgoingMessage::clientLeave(QStringLiteral("s1"), QStringLiteral("p1"))
                                  << QByteArray(R"({"type":"client_leave","sessionId":"s1","participantId":"p1"})");
}

void tst_TogetherOutgoingMessage::messages()
{
    QFETCH(QJsonObject, message);
    QFETCH(QByteArray, expected);

    const QString text = TogetherOutgoingMessage::encode(message);
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(text.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Both sides are compared as parsed objects, so key order in the text may differ from the
    // expected bytes.
    QCOMPARE(parsed.object(), QJsonDocument::fromJson(expected).object());
    // Compact: no white space outside the texts.
    QVERIFY(!text.contains(QLatin1Char('\n')));
    // A colon followed by a space would mean indented rather than compact output.
    QVERIFY(!text.contains(QStringLiteral("\": ")));
    // Integers are written without a fraction.
    QVERIFY(!text.contains(QStringLiteral(".0")));
}

void tst_TogetherOutgoingMessage::largeIntegersStayExact()
{
    // 2^53 + 1 is not a double: written through a double it would end in 2.
    const QString text = TogetherOutgoingMessage::encode(TogetherOutgoingMessage::heartbeatPing(QStringLiteral("s"), 9007199254740993));
    // qPrintable(text) shows the whole encoded message when a check fails.
    QVERIFY2(text.contains(QStringLiteral("\"pingId\":9007199254740993")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\"clientElapsedRealtimeMs\":9007199254740993")), qPrintable(text));
}

// Each row maps a TransportCommand to the action it should become; an empty expected array means
// controlAction must return nothing.
void tst_TogetherOutgoingMessage::controlAction_data()
{
    QTest::addColumn<TransportCommand>("control");
    QTest::addColumn<QByteArray>("expected"); // empty: nothing can be sent

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    QTest::newRow("play") << TransportCommand::play() << QByteArray(R"({"type":"play"})");
    QTest::newRow("pause") << TransportCommand::pause() << QByteArray(R"({"type":"pause"})");
    QTest::newRow("next") << TransportCommand::next() << QByteArray(R"({"type":"skip_next"})");
    QTest::newRow("previous") << TransportCommand::previous() << QByteArray(R"({"type":"skip_previous"})");
    // Seek positions in seconds become whole milliseconds by truncation: 12.3456 s is 12345.6 ms,
    // written as 12345; 0.0009 s gives 0, and -1.2345 s gives -1234, toward zero.
    QTest::newRow("seek truncates") << TransportCommand::seek(12.3456) << QByteArray(R"({"type":"seek_to","positionMs":12345})");
    QTest::newRow("seek just below a millisecond") << TransportCommand::seek(0.0009) << QByteArray(R"({"type":"seek_to","positionMs":0})");
    QTest::newRow("seek whole") << TransportCommand::seek(61.5) << QByteArray(R"({"type":"seek_to","positionMs":61500})");
    QTest::newRow("negative seek truncates toward zero") << TransportCommand::seek(-1.2345) << QByteArray(R"({"type":"seek_to","positionMs":-1234})");
    // 9e15 s is 9e18 ms, still under the qint64 maximum of about 9.22e18, while 9.3e15 s is 9.3e18
    // ms and beyond it, so no action is made; NaN and both infinities are refused too.
    QTest::newRow("seek near the 64-bit limit") << TransportCommand::seek(9e15) << QByteArray(R"({"type":"seek_to","positionMs":9000000000000000000})");
    QTest::newRow("seek beyond the 64-bit range") << TransportCommand::seek(9.3e15) << QByteArray();
    QTest::newRow("seek not a number") << TransportCommand::seek(nan) << QByteArray();
    QTest::newRow("seek infinite") << TransportCommand::seek(infinity) << QByteArray();
    QTest::newRow("seek minus infinity") << TransportCommand::seek(-infinity) << QByteArray();
}

void tst_TogetherOutgoingMessage::controlAction()
{
    QFETCH(TransportCommand, control);
    QFETCH(QByteArray, expected);

    const auto action = TogetherOutgoingMessage::controlAction(control);
    QCOMPARE(action.has_value(), !expected.isEmpty());
    if (action)
        QCOMPARE(TogetherOutgoingMessage::encode(*action).toUtf8(), QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
}

// Across a 20 ms sleep the clock must move at least 20 and under 5000, which shows that it counts
// milliseconds.
void tst_TogetherOutgoingMessage::uptimeIsMonotonicMilliseconds()
{
    const qint64 first = TogetherOutgoingMessage::uptimeMilliseconds();
    QTest::qSleep(20);
    const qint64 second = TogetherOutgoingMessage::uptimeMilliseconds();
    QVERIFY2(second - first >= 20 && second - first < 5000, qPrintable(QString::number(second - first)));

    // Time since the system started: never more than the boot-time clock, which also counts suspension.
    QFile uptime(QStringLiteral("/proc/uptime"));
    QVERIFY(uptime.open(QIODevice::ReadOnly));
    // The first field of /proc/uptime is seconds since boot, suspension included; the one-second
    // slack allows for the two clocks' different resolution.
    const double bootSeconds = uptime.readAll().split(' ').value(0).toDouble();
    QVERIFY(bootSeconds > 0);
    QVERIFY2(second <= qint64(bootSeconds * 1000) + 1000, qPrintable(QStringLiteral("%1 vs %2").arg(second).arg(bootSeconds)));
    QVERIFY(second > 0);
}

ZZ_TEST_MAIN(tst_TogetherOutgoingMessage)
#include "tst_TogetherOutgoingMessage.moc"

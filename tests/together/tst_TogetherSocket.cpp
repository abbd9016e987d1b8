#include "together/TogetherSocket.h"

#include "FakeTogetherHost.h"
#include "ManualClock.h"
#include "Settle.h"
#include "TestMain.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace std::chrono_literals;

class tst_TogetherSocket : public QObject
{
    Q_OBJECT

private slots:
    void framesWaitForTheHandshakeInOrder();
    void textAndBinaryFramesArrive();
    void failedOpeningFailsEveryWaitingFrame_data();
    void failedOpeningFailsEveryWaitingFrame();
    void handshakeWithinTheBoundOpens();
    void sendAfterTheEndFailsLater();
    void closeAndDisposeClosesNormallyAndFallsSilent();
    void messageOverTheLimitEndsTheConnection_data();
    void messageOverTheLimitEndsTheConnection();
};

namespace {
QUrl hostURL(const FakeTogetherHost &host)
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/together").arg(host.port()));
}
} // namespace

void tst_TogetherSocket::framesWaitForTheHandshakeInOrder()
{
    FakeTogetherHost host;
    TogetherSocket socket;
    QSignalSpy failures(&socket, &TogetherSocket::sendFailed);
    host.pause();
    socket.sendText(QStringLiteral("uno"));
    socket.open(hostURL(host));
    socket.sendText(QStringLiteral("dos"));
    // Not a check: the opening gets under way against the paused host (on loopback, within a few
    // milliseconds) before the third frame is given.
    QTest::qWait(20);
    socket.sendText(QStringLiteral("tres ñ"));
    host.resume();

    QVERIFY(host.waitForTexts(0, 3));
    socket.sendText(QStringLiteral("cuatro"));
    QVERIFY(host.waitForTexts(0, 4));
    QCOMPARE(host.connection(0).texts, (QStringList{QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres ñ"), QStringLiteral("cuatro")}));
    QCOMPARE(failures.size(), 0);
}

void tst_TogetherSocket::textAndBinaryFramesArrive()
{
    FakeTogetherHost host;
    TogetherSocket socket;
    QSignalSpy received(&socket, &TogetherSocket::received);
    socket.open(hostURL(host));
    QVERIFY(host.waitForConnections(1));

    host.sendText(0, "{\"type\":\"kick\",\"x\":\"\xc3\xb1\"}");
    host.sendBinary(0, QByteArray("\x00\xff{", 3));
    SETTLE_COMPARE(received.size(), 2);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("{\"type\":\"kick\",\"x\":\"\xc3\xb1\"}"));
    QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("\x00\xff{", 3));
}

void tst_TogetherSocket::failedOpeningFailsEveryWaitingFrame_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("refused") << false;
    // The opening's bound ends it as a refusal would.
    QTest::newRow("accepted, never answered") << true;
}

void tst_TogetherSocket::failedOpeningFailsEveryWaitingFrame()
{
    QFETCH(bool, silent);
    QTcpServer listener;
    QList<QTcpSocket *> accepted;
    quint16 port = 0;
    if (silent) {
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        port = listener.serverPort();
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *peer = listener.nextPendingConnection())
                accepted.append(peer);
        });
    } else {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    auto clock = std::make_shared<ManualClock>();
    TogetherSocket socket(nullptr, clock);
    QSignalSpy sendFailures(&socket, &TogetherSocket::sendFailed);
    QSignalSpy receiveFailures(&socket, &TogetherSocket::receiveFailed);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/together").arg(port)), 300ms);
    socket.sendText(QStringLiteral("uno"));
    socket.sendText(QStringLiteral("dos"));
    socket.sendText(QStringLiteral("tres"));
    if (silent) {
        SETTLE_COMPARE(accepted.size(), 1);
        clock->advance(299ms);
        QTest::qWait(20);
        QCOMPARE(sendFailures.size(), 0);
        clock->advance(1ms);
    }

    SETTLE_COMPARE(sendFailures.size(), 3);
    QCOMPARE(receiveFailures.size(), 1);
    if (silent) {
        QCOMPARE(accepted.size(), 1);
        // The connection is given up, not left to the host.
        SETTLE_COMPARE(accepted.constFirst()->state(), QAbstractSocket::UnconnectedState);
    }
    // No further failure may follow: the socket's own later news and the queued reports are in by now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(sendFailures.size(), 3);
    QCOMPARE(receiveFailures.size(), 1);
}

// A host slow to answer, but within the bound: the connection opens and stays open past the bound.
void tst_TogetherSocket::handshakeWithinTheBoundOpens()
{
    FakeTogetherHost host;
    auto clock = std::make_shared<ManualClock>();
    TogetherSocket socket(nullptr, clock);
    QSignalSpy sendFailures(&socket, &TogetherSocket::sendFailed);
    QSignalSpy receiveFailures(&socket, &TogetherSocket::receiveFailed);
    host.pause();
    socket.open(hostURL(host), 500ms);
    socket.sendText(QStringLiteral("uno"));
    // Not a check: the opening gets under way against the paused host, which answers late in the bound.
    QTest::qWait(20);
    clock->advance(499ms);
    host.resume();
    QVERIFY(host.waitForTexts(0, 1));

    clock->advance(1s);
    socket.sendText(QStringLiteral("dos"));
    QVERIFY(host.waitForTexts(0, 2));
    QVERIFY(!host.connection(0).ended);
    QCOMPARE(sendFailures.size(), 0);
    QCOMPARE(receiveFailures.size(), 0);
}

void tst_TogetherSocket::sendAfterTheEndFailsLater()
{
    FakeTogetherHost host;
    TogetherSocket socket;
    QSignalSpy sendFailures(&socket, &TogetherSocket::sendFailed);
    QSignalSpy receiveFailures(&socket, &TogetherSocket::receiveFailed);
    socket.open(hostURL(host));
    QVERIFY(host.waitForConnections(1));
    host.drop(0);
    SETTLE_COMPARE(receiveFailures.size(), 1);

    socket.sendText(QStringLiteral("latido"));
    // Reported afterwards, never inside the caller's own call.
    QCOMPARE(sendFailures.size(), 0);
    SETTLE_COMPARE(sendFailures.size(), 1);
    QCOMPARE(receiveFailures.size(), 1);
}

void tst_TogetherSocket::closeAndDisposeClosesNormallyAndFallsSilent()
{
    FakeTogetherHost host;
    QPointer<TogetherSocket> socket = new TogetherSocket;
    QSignalSpy receiveFailures(socket.data(), &TogetherSocket::receiveFailed);
    QSignalSpy sendFailures(socket.data(), &TogetherSocket::sendFailed);
    socket->open(hostURL(host));
    // Once the first frame arrives, the guest's side of the handshake is over too.
    socket->sendText(QStringLiteral("hola"));
    QVERIFY(host.waitForTexts(0, 1));

    // A frame sent right before the close still goes out ahead of it.
    socket->sendText(QStringLiteral("adiós"));
    socket->closeAndDispose(QWebSocketProtocol::CloseCodeNormal);
    QVERIFY(host.waitForEnd(0));
    QCOMPARE(host.connection(0).texts, (QStringList{QStringLiteral("hola"), QStringLiteral("adiós")}));
    QCOMPARE(host.connection(0).closeCode, std::optional(QWebSocketProtocol::CloseCodeNormal));
    SETTLE_VERIFY(socket.isNull());
    QCOMPARE(receiveFailures.size(), 0);
    QCOMPARE(sendFailures.size(), 0);
}

void tst_TogetherSocket::messageOverTheLimitEndsTheConnection_data()
{
    QTest::addColumn<qsizetype>("messageBytes");
    QTest::addColumn<quint64>("frameBytes");
    QTest::addColumn<bool>("accepted");

    constexpr qsizetype limit = TogetherSocket::maxIncomingMessageBytes;
    QTest::newRow("a message at the limit, in one frame") << limit << quint64(limit) << true;
    QTest::newRow("one frame past the limit") << limit + 1 << quint64(limit + 1) << false;
    QTest::newRow("a message past the limit in small frames") << limit + 1 << quint64(64 * 1024) << false;
    QTest::newRow("a frame of 16 MiB") << qsizetype(16 * 1024 * 1024) << quint64(16 * 1024 * 1024) << false;
}

// A host may not make the guest hold an unbounded message: past the limit, the connection ends as a broken
// one does, and nothing of the message is handed over.
void tst_TogetherSocket::messageOverTheLimitEndsTheConnection()
{
    QFETCH(qsizetype, messageBytes);
    QFETCH(quint64, frameBytes);
    QFETCH(bool, accepted);

    FakeTogetherHost host;
    TogetherSocket socket;
    QSignalSpy received(&socket, &TogetherSocket::received);
    QSignalSpy receiveFailures(&socket, &TogetherSocket::receiveFailed);
    socket.open(hostURL(host));
    QVERIFY(host.waitForConnections(1));
    host.setOutgoingFrameSize(0, frameBytes);

    host.sendText(0, QByteArray(messageBytes, 'x'));
    host.sendText(0, "{}");
    if (accepted) {
        SETTLE_COMPARE_WITH_TIMEOUT(received.size(), 2, 10000);
        QCOMPARE(received.at(0).at(0).toByteArray().size(), messageBytes);
        QCOMPARE(receiveFailures.size(), 0);
    } else {
        SETTLE_COMPARE_WITH_TIMEOUT(receiveFailures.size(), 1, 10000);
        QVERIFY(host.waitForEnd(0));
        QCOMPARE(received.size(), 0);
    }
}

ZZ_TEST_MAIN(tst_TogetherSocket)
#include "tst_TogetherSocket.moc"

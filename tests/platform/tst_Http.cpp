#include "platform/Http.h"

#include "FakeHttpServer.h"
#include "TestMain.h"

#include <QCoro/QCoroTask>

class tst_Http : public QObject
{
    Q_OBJECT

private slots:
    void sendsWhatItIsGiven_data();
    void sendsWhatItIsGiven();
    void statusAndBodyOfAnyAnswer_data();
    void statusAndBodyOfAnyAnswer();
    void noResponse_data();
    void noResponse();
    void redirectsStayOnTheirOrigin();
    void sessionGoneWhileWaiting();

private:
    FakeHttpServer m_server;
    Http m_http;
};

void tst_Http::sendsWhatItIsGiven_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("GET") << QByteArray("GET") << QByteArray();
    QTest::newRow("POST") << QByteArray("POST") << QByteArray(R"({"a":1})");
    QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray(R"({"b":"ñ"})");
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
}

void tst_Http::sendsWhatItIsGiven()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);

    m_server.clearRequests();
    m_server.route(QStringLiteral("/echo"), FakeReply::json(R"({"ok":true})"));
    QUrl url(m_server.origin() + QStringLiteral("/echo"));
    url.setQuery(QStringLiteral("q=C%2B%2B%20%26%20Me"), QUrl::StrictMode);

    const HttpResponse response = QCoro::waitFor(m_http.send(
        {method, url, {{"Content-Type", "application/json"}, {"X-Extra", "1"}}, "ZeduZizuzTest/1.0", body,
         std::chrono::milliseconds(5000)}));

    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
    QCOMPARE(response.header("content-type"), QByteArray("application/json"));
    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest &seen = m_server.requests().first();
    QCOMPARE(seen.method, method);
    QCOMPARE(seen.path, QStringLiteral("/echo"));
    QCOMPARE(seen.queryItems.value(0).second, QStringLiteral("C++ & Me"));
    QCOMPARE(seen.header("User-Agent"), QByteArray("ZeduZizuzTest/1.0"));
    QCOMPARE(seen.headerCount("User-Agent"), 1);
    QCOMPARE(seen.header("X-Extra"), QByteArray("1"));
    QCOMPARE(seen.body, body);
}

void tst_Http::statusAndBodyOfAnyAnswer_data()
{
    QTest::addColumn<int>("status");

    QTest::newRow("created") << 201;
    QTest::newRow("no content") << 204;
    QTest::newRow("bad request") << 400;
    QTest::newRow("unauthorized") << 401;
    QTest::newRow("not found") << 404;
    QTest::newRow("server error") << 500;
}

void tst_Http::statusAndBodyOfAnyAnswer()
{
    QFETCH(int, status);

    const QByteArray body = status == 204 ? QByteArray() : QByteArray(R"({"message":"x"})");
    m_server.route(QStringLiteral("/status"), FakeReply::json(body, status));
    const HttpResponse response = QCoro::waitFor(m_http.get(QUrl(m_server.origin() + QStringLiteral("/status"))));
    QVERIFY(response.hasResponse());
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
}

void tst_Http::noResponse_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("timeoutMs");

    QTest::newRow("dropped connection") << FakeReply::dropped() << 5000;
    FakeReply slow = FakeReply::json("{}");
    slow.delayMs = 1500;
    QTest::newRow("time-out") << slow << 300;
}

void tst_Http::noResponse()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, timeoutMs);

    m_server.route(QStringLiteral("/broken"), reply);
    const HttpResponse response = QCoro::waitFor(
        m_http.send({"GET", QUrl(m_server.origin() + QStringLiteral("/broken")), {}, {}, {},
                    std::chrono::milliseconds(timeoutMs)}));
    QVERIFY(!response.hasResponse());
    QCOMPARE(response.status, 0);
    QVERIFY(response.error != QNetworkReply::NoError);
    QVERIFY(response.body.isEmpty());
}

void tst_Http::redirectsStayOnTheirOrigin()
{
    FakeHttpServer elsewhere;
    elsewhere.route(QStringLiteral("/taken"), FakeReply::json(R"({"stolen":true})"));
    m_server.route(QStringLiteral("/moved"), {302, {{"Location", m_server.origin().toUtf8() + "/here"}}, {}, 0, false});
    m_server.route(QStringLiteral("/here"), FakeReply::json(R"({"here":true})"));
    m_server.route(QStringLiteral("/away"),
                   {302, {{"Location", elsewhere.origin().toUtf8() + "/taken"}}, {}, 0, false});

    const HttpResponse same = QCoro::waitFor(
        m_http.get(QUrl(m_server.origin() + QStringLiteral("/moved")), {{"Authorization", "Bearer secret"}}));
    QCOMPARE(same.status, 200);
    QCOMPARE(same.body, QByteArray(R"({"here":true})"));

    const HttpResponse away = QCoro::waitFor(
        m_http.get(QUrl(m_server.origin() + QStringLiteral("/away")), {{"Authorization", "Bearer secret"}}));
    QCOMPARE(away.status, 302);
    QVERIFY(elsewhere.requests().isEmpty());
}

void tst_Http::sessionGoneWhileWaiting()
{
    FakeReply slow = FakeReply::json("{}");
    slow.delayMs = 1000;
    m_server.clearRequests();
    m_server.route(QStringLiteral("/slow"), slow);
    auto http = std::make_unique<Http>();
    bool ended = false;
    int status = -1;
    auto waiting = [](Http &session, QUrl url, bool &ended, int &status) -> QCoro::Task<> {
        const HttpResponse response = co_await session.get(std::move(url));
        status = response.status;
        ended = true;
    }(*http, QUrl(m_server.origin() + QStringLiteral("/slow")), ended, status);
    QTRY_COMPARE(m_server.requests().size(), 1); // the request is under way
    QVERIFY(!ended);
    http.reset();
    QVERIFY(ended);
    QCOMPARE(status, 0);
}

ZZ_TEST_MAIN(tst_Http)
#include "tst_Http.moc"

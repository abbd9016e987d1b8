/*
 * Exercises the Http session end to end against local test servers. Each test routes canned
 * answers on a FakeHttpServer, StreamingServer or CutOffServer, sends a request through send, get
 * or receive, and checks both the HttpResponse and what the server recorded. QCoro::waitFor runs
 * each coroutine to completion. sendInto and the lambda in sessionGoneWhileWaiting let a test
 * cancel or destroy the session while a request is in flight. One session and one FakeHttpServer
 * serve every test function, so tests that count requests clear the server first. init makes any
 * warning fail, so a test that expects a Qt warning must ignore it explicitly.
 */
#include "platform/Http.h"

#include "CutOffServer.h"
#include "FakeHttpServer.h"
#include "LoopbackTls.h"
#include "PromptTry.h"
#include "StreamingServer.h"
#include "TestMain.h"
#include "platform/CancelToken.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QRegularExpression>

#include <QCoro/QCoroTask>

namespace {

// Builds a bodiless redirect answer that carries only a Location header; redirectRules passes 301,
// 302 or 307 so each hop kind is exercised.
FakeReply redirectTo(const QString &address, int status = 302)
{
    return {status, {{"Location", address.toUtf8()}}, {}, 0, false};
}

// Records how a request ended, for tests that act while it is under way.
QCoro::Task<> sendInto(Http &http, HttpRequest request, std::optional<HttpResponse> &outcome)
{
    // The optional is filled only when send finishes, so while it is empty the test knows the
    // request is still pending.
    outcome = co_await http.send(std::move(request));
}

} // namespace

class tst_Http : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sendsWhatItIsGiven_data();
    void sendsWhatItIsGiven();
    void statusAndBodyOfAnyAnswer_data();
    void statusAndBodyOfAnyAnswer();
    void noResponse_data();
    void noResponse();
    void redirectsStayOnTheirOrigin();
    void redirectRules_data();
    void redirectRules();
    void bodyCutOffIsNoAnswer();
    void cancelledBeforeSending();
    void cancelAbortsTheRequest();
    void sessionGoneWhileWaiting();
    void bodyWithinItsCeiling_data();
    void bodyWithinItsCeiling();
    void gzipBomb_data();
    void gzipBomb();
    void deadlineEndsATrickle();
    void abandonedExchangeTellsWhyAtDebugLevel_data();
    void abandonedExchangeTellsWhyAtDebugLevel();
    void exactBytesAreNotDecoded();
    void streamedBody();

private:
    // Shared across test functions: requests recorded by earlier tests accumulate here unless
    // clearRequests is called.
    FakeHttpServer m_server;
    // Reused by every test except sessionGoneWhileWaiting, which needs a session of its own that
    // it can destroy mid-request.
    Http m_http;
};

void tst_Http::initTestCase()
{
    // Needed before redirectRules, whose https servers use LoopbackTls::serverConfiguration.
    LoopbackTls::trustInClients();
}

void tst_Http::init()
{
    // A request that ends without an answer (time-out, cancel, session gone) warns of nothing: the user sees
    // what the caller makes of it, not Qt reading a closed reply.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void tst_Http::sendsWhatItIsGiven_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");

    // GET and DELETE send no body; the PATCH body holds a non-ASCII character, so the body bytes
    // must pass through unchanged.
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
    // StrictMode keeps the percent-encoding as given, so the server must decode exactly "C++ &
    // Me": an encoded plus or ampersand must not turn into a space or a query separator.
    url.setQuery(QStringLiteral("q=C%2B%2B%20%26%20Me"), QUrl::StrictMode);

    // The fields are, in order: method, URL, headers, user agent, body and time-out. The user
    // agent is passed apart from the headers and must arrive exactly once.
    const HttpResponse response = QCoro::waitFor(m_http.send(
        {method, url, {{"Content-Type", "application/json"}, {"X-Extra", "1"}}, "ZeduZizuzTest/1.0", body,
         std::chrono::milliseconds(5000)}));

    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
    // Looked up in lower case although the server sent it capitalised, so response header lookup
    // ignores case.
    QCOMPARE(response.header("content-type"), QByteArray("application/json"));
    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest &seen = m_server.requests().first();
    QCOMPARE(seen.method, method);
    QCOMPARE(seen.path, QStringLiteral("/echo"));
    QCOMPARE(seen.queryItems.value(0).second, QStringLiteral("C++ & Me"));
    QCOMPARE(seen.header("User-Agent"), QByteArray("ZeduZizuzTest/1.0"));
    // Guards against a default user agent being sent alongside the one given.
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

    // A 204 carries no body, so the expected body is empty for that row only.
    const QByteArray body = status == 204 ? QByteArray() : QByteArray(R"({"message":"x"})");
    m_server.route(QStringLiteral("/status"), FakeReply::json(body, status));
    const HttpResponse response = QCoro::waitFor(m_http.get(QUrl(m_server.origin() + QStringLiteral("/status"))));
    // An error status is still an answer: hasResponse is about whether anything came back, not
    // about success.
    QVERIFY(response.hasResponse());
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
}

void tst_Http::noResponse_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("timeoutMs");

    // Two ways of getting no answer: the connection drops, or a reply delayed 1500 ms runs into a
    // 30 ms time-out.
    QTest::newRow("dropped connection") << FakeReply::dropped() << 5000;
    FakeReply slow = FakeReply::json("{}");
    slow.delayMs = 1500;
    QTest::newRow("time-out") << slow << 30;
}

void tst_Http::noResponse()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, timeoutMs);

    m_server.route(QStringLiteral("/broken"), reply);
    const HttpResponse response = QCoro::waitFor(
        m_http.send({"GET", QUrl(m_server.origin() + QStringLiteral("/broken")), {}, {}, {},
                    std::chrono::milliseconds(timeoutMs)}));
    // Either way the response has status 0, a network error and no body.
    QVERIFY(!response.hasResponse());
    QCOMPARE(response.status, 0);
    QVERIFY(response.error != QNetworkReply::NoError);
    QVERIFY(response.body.isEmpty());
}

void tst_Http::redirectsStayOnTheirOrigin()
{
    // A second server listens on its own port and is therefore a different origin.
    FakeHttpServer elsewhere;
    elsewhere.route(QStringLiteral("/taken"), FakeReply::json(R"({"stolen":true})"));
    // A same-origin redirect, which is followed even though the request carries Authorization.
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
    // The cross-origin redirect is not followed: the 302 itself is the answer, and the other
    // server never sees the bearer token.
    QCOMPARE(away.status, 302);
    QVERIFY(elsewhere.requests().isEmpty());
}

void tst_Http::redirectRules_data()
{
    QTest::addColumn<QByteArray>("credential"); // header name; empty: none
    QTest::addColumn<QString>("from");          // "http" or "https"
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("followed");

    // Up to five redirects are followed and six are not. http to https is followed and https to
    // http is not. A credential header, apikey or Authorization, stops a cross-host hop, while the
    // plain X-Client header does not.
    QTest::newRow("to another host") << QByteArray() << "http" << "http" << 1 << true;
    QTest::newRow("five hops between hosts") << QByteArray() << "http" << "http" << 5 << true;
    QTest::newRow("six hops") << QByteArray() << "http" << "http" << 6 << false;
    QTest::newRow("https to another https host") << QByteArray() << "https" << "https" << 1 << true;
    QTest::newRow("http up to https") << QByteArray() << "http" << "https" << 1 << true;
    QTest::newRow("https down to http") << QByteArray() << "https" << "http" << 1 << false;
    QTest::newRow("apikey to another host") << QByteArray("apikey") << "http" << "http" << 1 << false;
    QTest::newRow("Authorization to another host") << QByteArray("Authorization") << "https" << "https" << 1 << false;
}

void tst_Http::redirectRules()
{
    QFETCH(QByteArray, credential);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, hops);
    QFETCH(bool, followed);

    // Two hosts of each scheme; the hops alternate between the two of `to`, from the first of `from`.
    FakeHttpServer plainA, plainB;
    // The secure pair uses the loopback TLS configuration that initTestCase made clients trust.
    FakeHttpServer secureA(LoopbackTls::serverConfiguration()), secureB(LoopbackTls::serverConfiguration());
    FakeHttpServer &start = from == QLatin1String("https") ? secureA : plainA;
    FakeHttpServer *hosts[2] = {to == QLatin1String("https") ? &secureB : &plainB,
                                to == QLatin1String("https") ? &secureA : &plainA};
    // The first hop always leaves the starting host; the others bounce between the two target hosts.
    if (&start == hosts[0])
        std::swap(hosts[0], hosts[1]);
    // Hop h is served by hosts[(h - 1) % 2] and redirects to hosts[h % 2]. With hops = 3, /hop0 on
    // start goes to hosts[0]/hop1 (301), then hosts[1]/hop2 (307), then hosts[0]/hop3 (302), and
    // /hop3 answers. The request therefore meets exactly `hops` redirects.
    start.route(QStringLiteral("/hop0"), redirectTo(hosts[0]->origin() + QStringLiteral("/hop1"), 301));
    for (int hop = 1; hop < hops; ++hop) {
        FakeHttpServer &here = *hosts[(hop - 1) % 2];
        FakeHttpServer &next = *hosts[hop % 2];
        // Odd hops answer 307 and even hops 302, so a followed chain mixes both kinds.
        here.route(QStringLiteral("/hop%1").arg(hop), redirectTo(next.origin() + QStringLiteral("/hop%1").arg(hop + 1),
                                                                 hop % 2 ? 307 : 302));
    }
    // The final answer sits on the host that hop hops-1 pointed to; for one hop that is hosts[0].
    FakeHttpServer &last = *hosts[(hops - 1) % 2];
    last.route(QStringLiteral("/hop%1").arg(hops), FakeReply::json(R"({"arrived":true})"));

    // A plain header that must survive every followed hop, unlike a credential header.
    HttpHeaders headers{{"X-Client", "zz"}};
    if (!credential.isEmpty())
        headers.append({credential, "secret"});
    const HttpResponse response = QCoro::waitFor(m_http.get(QUrl(start.origin() + QStringLiteral("/hop0")), headers));

    // Counts only requests that reached the final path on the final host.
    const QList<RecordedRequest> arrivals = last.requestsTo(QStringLiteral("/hop%1").arg(hops));
    if (followed) {
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray(R"({"arrived":true})"));
        QCOMPARE(arrivals.size(), 1);
        QCOMPARE(arrivals.first().header("X-Client"), QByteArray("zz"));
    } else {
        // The redirect not taken is the answer; what it pointed at saw nothing.
        QVERIFY2(response.status >= 300 && response.status < 400, qPrintable(QString::number(response.status)));
        QVERIFY(arrivals.isEmpty());
        // With a single hop the refused target is hosts[0], which must have seen no request at
        // all.
        if (hops == 1)
            QVERIFY(hosts[0]->requests().isEmpty());
    }
}

void tst_Http::bodyCutOffIsNoAnswer()
{
    // The 20 s time-out is well beyond the 10 s bound checked below, so a pass shows that the
    // cut-off connection ended the request.
    const QByteArray whole(4000, 'x');
    CutOffServer server(whole);

    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = QCoro::waitFor(m_http.send(
        {"GET", QUrl(server.origin() + QStringLiteral("/rows")), {}, {}, {}, std::chrono::milliseconds(20000)}));

    // Exactly one request: a cut-off body is not retried.
    QCOMPARE(server.requestCount(), 1);
    QVERIFY(!response.hasResponse());
    QVERIFY(response.body.isEmpty());
    QVERIFY(response.error != QNetworkReply::NoError);
    // Ended by the closed connection, not by the time-out.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void tst_Http::cancelledBeforeSending()
{
    m_server.clearRequests();
    m_server.route(QStringLiteral("/never"), FakeReply::json("{}"));
    // Cancelled before send is called. No request may reach the server, and the result is
    // OperationCanceledError with status 0.
    auto token = std::make_shared<CancelToken>();
    token->cancel();

    const HttpResponse response = QCoro::waitFor(m_http.send(
        {"GET", QUrl(m_server.origin() + QStringLiteral("/never")), {}, {}, {}, std::chrono::milliseconds(5000), token}));

    QCOMPARE(response.status, 0);
    QCOMPARE(response.error, QNetworkReply::OperationCanceledError);
    QVERIFY(m_server.requests().isEmpty());
}

void tst_Http::cancelAbortsTheRequest()
{
    FakeReply slow = FakeReply::json("{}");
    // A 20 s delay under a 30 s time-out, so only the cancel can end the request while the test
    // runs.
    slow.delayMs = 20000;
    m_server.clearRequests();
    m_server.route(QStringLiteral("/slow"), slow);
    auto token = std::make_shared<CancelToken>();
    std::optional<HttpResponse> outcome;
    auto running = sendInto(m_http, {"GET", QUrl(m_server.origin() + QStringLiteral("/slow")), {}, {}, {},
                                     std::chrono::milliseconds(30000), token},
                            outcome);
    // Cancelling only after the server has recorded the request makes the cancel hit a request in
    // flight rather than one not yet sent.
    ZZ_TRY_COMPARE(m_server.requests().size(), 1);
    QVERIFY(!outcome);

    token->cancel();

    // sendInto fills the optional only once the cancelled send resumes.
    ZZ_TRY_VERIFY(outcome.has_value());
    QCOMPARE(outcome->status, 0);
    QCOMPARE(outcome->error, QNetworkReply::OperationCanceledError);
    // The connection was closed under the server's pending answer.
    ZZ_TRY_COMPARE(m_server.abandoned().size(), 1);
    QCOMPARE(m_server.abandoned().first().path, QStringLiteral("/slow"));
}

void tst_Http::sessionGoneWhileWaiting()
{
    FakeReply slow = FakeReply::json("{}");
    slow.delayMs = 1000;
    m_server.clearRequests();
    m_server.route(QStringLiteral("/slow"), slow);
    // A session of its own, so destroying it leaves m_http untouched for later tests.
    auto http = std::make_unique<Http>();
    bool ended = false;
    int status = -1;
    // The lambda is a temporary invoked at once. It takes everything as parameters, which live in
    // the coroutine frame, because captures would dangle once the temporary is gone.
    auto waiting = [](Http &session, QUrl url, bool &ended, int &status) -> QCoro::Task<> {
        const HttpResponse response = co_await session.get(std::move(url));
        status = response.status;
        ended = true;
    }(*http, QUrl(m_server.origin() + QStringLiteral("/slow")), ended, status);
    ZZ_TRY_COMPARE(m_server.requests().size(), 1); // the request is under way
    QVERIFY(!ended);
    // Destroying the session must end the waiting request before reset returns: ended is checked
    // with no event loop run in between, and the status is 0.
    http.reset();
    QVERIFY(ended);
    QCOMPARE(status, 0);
}

// Registers Answer with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(StreamingServer::Answer)

void tst_Http::bodyWithinItsCeiling_data()
{
    QTest::addColumn<StreamingServer::Answer>("answer");
    QTest::addColumn<qint64>("ceiling");
    QTest::addColumn<bool>("taken");

    // The ceiling is 1 MiB. One body fits it exactly and one is a single byte over, each sent with
    // and without its size announced up front.
    const qint64 ceiling = 1 << 20;
    const QByteArray fits(ceiling, 'x');
    const QByteArray over(ceiling + 1, 'x');
    QTest::newRow("exactly the ceiling, announced") << StreamingServer::whole(fits, true) << ceiling << true;
    QTest::newRow("exactly the ceiling, unannounced") << StreamingServer::whole(fits, false) << ceiling << true;
    QTest::newRow("one byte over, announced") << StreamingServer::whole(over, true) << ceiling << false;
    QTest::newRow("one byte over, unannounced") << StreamingServer::whole(over, false) << ceiling << false;
    // Announced at 64 MiB, far above the 32 MiB the test lets the server send, so the size must be
    // acted on rather than downloaded.
    QTest::newRow("announced far over") << StreamingServer::whole(QByteArray(64 << 20, 'x'), true) << ceiling << false;
    QTest::newRow("endless") << StreamingServer::endless() << ceiling << false;
    // Decoded by the network layer: what counts is what it delivers. 8 MiB that compress about tenfold.
    QByteArray text(8 << 20, 'a');
    // Every seventh byte becomes a letter from 'a' to 'z' chosen from its index, so the text does
    // not shrink to almost nothing. Decoded, it is 8 MiB, eight times the ceiling.
    for (qsizetype i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('a' + (i * 2654435761u >> 13) % 26);
    QTest::newRow("gzip, decoded beyond the ceiling") << StreamingServer::gzipped(text) << ceiling << false;
}

void tst_Http::gzipBomb_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("announced") << true;
    QTest::newRow("unannounced") << false;
}

void tst_Http::gzipBomb()
{
    // 2 GiB of zeros in 2 MiB on the wire: the network layer's own check of the ratio refuses it before a
    // byte is delivered (Qt says so twice, the second time as this warning), or the ceiling would.
    QFETCH(bool, announced);
    // Expected from Qt itself; without this, the fail-on-warning set in init would fail the test.
    QTest::ignoreMessage(QtWarningMsg, "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once.");
    StreamingServer server;
    // The shift is done in qint64 because 2 << 30 overflows int.
    server.route(QStringLiteral("/bomb"), StreamingServer::gzipOfZeros(qint64(2) << 30, announced));
    HttpRequest request{"GET", QUrl(server.origin() + QStringLiteral("/bomb")), {}, {}, {}, std::chrono::milliseconds(5000)};
    // A 4 MiB ceiling backs up the network layer's own refusal.
    request.maxBodyBytes = 4 << 20;
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = QCoro::waitFor(m_http.send(std::move(request)));

    QVERIFY(!response.hasResponse());
    QVERIFY(response.error != QNetworkReply::NoError);
    QVERIFY(response.body.isEmpty());
    // Ending within 10 s shows the bomb was refused early rather than inflated.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void tst_Http::bodyWithinItsCeiling()
{
    QFETCH(StreamingServer::Answer, answer);
    QFETCH(qint64, ceiling);
    QFETCH(bool, taken);

    StreamingServer server;
    server.route(QStringLiteral("/body"), answer);
    HttpRequest request{"GET", QUrl(server.origin() + QStringLiteral("/body")), {}, {}, {}, std::chrono::milliseconds(5000)};
    request.maxBodyBytes = ceiling;
    // A 60 s deadline, so for the over-size rows only the ceiling can end the exchange within the
    // 10 s bound.
    request.deadline = std::chrono::seconds(60);
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = QCoro::waitFor(m_http.send(std::move(request)));

    if (taken) {
        QCOMPARE(response.status, 200);
        QCOMPARE(response.abandoned, HttpResponse::Abandoned::no);
        // A body exactly at the ceiling is taken whole: the limit is inclusive.
        QCOMPARE(response.body.size(), ceiling);
        return;
    }
    QCOMPARE(response.abandoned, HttpResponse::Abandoned::tooLarge);
    QVERIFY(!response.hasResponse());
    QVERIFY(response.body.isEmpty());
    // Abandoned as soon as it outgrew the ceiling: the server got no further than the ceiling and what the
    // connection holds on its way.
    QVERIFY2(server.bytesSent(QStringLiteral("/body")) < 32 << 20,
             qPrintable(QString::number(server.bytesSent(QStringLiteral("/body")))));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

// At 50 ms a byte, 1000 bytes would take about 50 s. The 2000 ms silence time-out never passes, so
// only the 800 ms deadline can end the exchange.
void tst_Http::deadlineEndsATrickle()
{
    // A byte every 50 ms keeps the silence time-out from ever passing; the deadline ends it.
    StreamingServer server;
    server.route(QStringLiteral("/drip"), StreamingServer::dripping(QByteArray(1000, 'x'), std::chrono::milliseconds(50)));
    HttpRequest request{"GET", QUrl(server.origin() + QStringLiteral("/drip")), {}, {}, {}, std::chrono::milliseconds(2000)};
    request.deadline = std::chrono::milliseconds(800);
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = QCoro::waitFor(m_http.send(std::move(request)));

    QCOMPARE(response.abandoned, HttpResponse::Abandoned::deadlinePassed);
    QVERIFY(!response.hasResponse());
    // The deadline's timer may fire a few percent early.
    QVERIFY2(clock.elapsed() >= 700 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // Fewer than the 1000 bytes sent shows the exchange ended before the drip finished, about 16
    // bytes in.
    QVERIFY(server.bytesSent(QStringLiteral("/drip")) < 1000);
}

void tst_Http::abandonedExchangeTellsWhyAtDebugLevel_data()
{
    QTest::addColumn<StreamingServer::Answer>("answer");
    QTest::addColumn<qint64>("ceiling");
    QTest::addColumn<int>("deadline"); // ms
    QTest::addColumn<QString>("why");

    // The reason in the log spells out the ceiling in bytes (1 << 20 = 1048576) or the deadline in
    // milliseconds.
    QTest::newRow("ceiling passed") << StreamingServer::endless() << (qint64(1) << 20) << 60000
                                    << "abandoned: body over 1048576 bytes";
    // The default ceiling leaves the deadline as the only limit that can trip.
    QTest::newRow("deadline passed") << StreamingServer::dripping(QByteArray(1000, 'x'), std::chrono::milliseconds(50))
                                     << HttpRequest::defaultMaxBodyBytes << 800 << "abandoned: not done within 800 ms";
}

void tst_Http::abandonedExchangeTellsWhyAtDebugLevel()
{
    QFETCH(StreamingServer::Answer, answer);
    QFETCH(qint64, ceiling);
    QFETCH(int, deadline);
    QFETCH(QString, why);

    // The caller warns under its own category; the session says why, once, only when asked to. The query,
    // which may carry a key, stays out of the log.
    QLoggingCategory::setFilterRules(QStringLiteral("zeduzizuz.http.debug=true"));
    // Resets the filter rules even when a failing check returns early, so later tests log as
    // usual.
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    StreamingServer server;
    // The route includes the query, while the expected log line below is built from the address
    // without it.
    server.route(QStringLiteral("/body?apikey=secret"), answer);
    const QString address = server.origin() + QStringLiteral("/body");
    HttpRequest request{"GET", QUrl(address + QStringLiteral("?apikey=secret")), {}, {}, {}, std::chrono::milliseconds(5000)};
    request.maxBodyBytes = ceiling;
    request.deadline = std::chrono::milliseconds(deadline);
    // QTest fails the test if this exact debug line is never logged, so the message must give the
    // method, the address without its query, and the reason.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("GET ") + address + QLatin1Char(' ') + why));
    const HttpResponse response = QCoro::waitFor(m_http.send(std::move(request)));

    QVERIFY(!response.hasResponse());
    QVERIFY(response.abandoned != HttpResponse::Abandoned::no);
}

void tst_Http::exactBytesAreNotDecoded()
{
    // A gzip file served with Content-Encoding: gzip arrives as stored when the bytes are to be verified.
    StreamingServer server;
    const qint64 inflated = 3 << 20;
    server.route(QStringLiteral("/file.gz"), StreamingServer::gzipOfZeros(inflated, true));
    HttpRequest request{"GET", QUrl(server.origin() + QStringLiteral("/file.gz")), {}, {}, {}, std::chrono::milliseconds(5000)};
    request.exactBytes = true;
    // Passed by copy so the same request can be reused, changing only exactBytes.
    const HttpResponse exact = QCoro::waitFor(m_http.send(request));
    QCOMPARE(exact.status, 200);
    // The body is as long as the compressed stream and far shorter than the 3 MiB it inflates to.
    QCOMPARE(exact.body.size(), StreamingServer::gzipOfZerosSize(inflated));
    QVERIFY(exact.body.startsWith("\x1f\x8b"));

    request.exactBytes = false;
    const HttpResponse decoded = QCoro::waitFor(m_http.send(std::move(request)));
    QCOMPARE(decoded.status, 200);
    // With exactBytes off, the same route comes back inflated to 3 MiB of zeros.
    QCOMPARE(decoded.body, QByteArray(inflated, '\0'));
}

void tst_Http::streamedBody()
{
    // Handed over piece by piece, within the same ceiling; a receiver that can take no more stops it.
    StreamingServer server;
    // Each byte is its index times 7, truncated to char, so pieces delivered out of order or twice
    // would not compare equal.
    QByteArray body(3 << 20, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    server.route(QStringLiteral("/whole"), StreamingServer::whole(body, true));
    server.route(QStringLiteral("/endless"), StreamingServer::endless());

    QByteArray received;
    int pieces = 0;
    HttpRequest request{"GET", QUrl(server.origin() + QStringLiteral("/whole")), {}, {}, {}, std::chrono::milliseconds(5000)};
    // receive hands each piece to the callback, and returning true asks for more. The data goes
    // only to the callback, so response.body stays empty.
    HttpResponse response = QCoro::waitFor(m_http.receive(request, [&](QByteArrayView piece) {
        received.append(piece);
        ++pieces;
        return true;
    }));
    QCOMPARE(response.status, 200);
    QVERIFY(response.body.isEmpty());
    QCOMPARE(received, body);
    // More than one piece shows the body was handed over as it arrived, not buffered whole.
    QVERIFY(pieces > 1);

    request.url = QUrl(server.origin() + QStringLiteral("/endless"));
    request.maxBodyBytes = 2 << 20;
    qint64 taken = 0;
    response = QCoro::waitFor(m_http.receive(request, [&](QByteArrayView piece) {
        taken += piece.size();
        return true;
    }));
    QCOMPARE(response.abandoned, HttpResponse::Abandoned::tooLarge);
    // The callback is never handed bytes beyond the 2 MiB ceiling, even from an endless body.
    QVERIFY(taken <= request.maxBodyBytes);

    request.maxBodyBytes = HttpRequest::defaultMaxBodyBytes;
    // A callback that refuses the first piece ends the exchange as sinkRefused, with no answer.
    response = QCoro::waitFor(m_http.receive(request, [&](QByteArrayView) { return false; }));
    QCOMPARE(response.abandoned, HttpResponse::Abandoned::sinkRefused);
    QVERIFY(!response.hasResponse());
}

ZZ_TEST_MAIN(tst_Http)
#include "tst_Http.moc"

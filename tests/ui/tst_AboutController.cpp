/*
 * Tests the About page's contributors list: decoding of the contributors JSON, count texts in a
 * Spanish locale, the request the reader sends, fallbacks to an empty list, refusal of non-web
 * addresses, and a reply that arrives after its page has closed. Each test serves the contributors
 * path from a local fake HTTP server and builds its controller through the controller() helper.
 */
#include "platform/Http.h"
#include "ui/viewmodels/AboutController.h"

#include "FakeHttpServer.h"
#include "TestMain.h"
#include "Settle.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString path = QStringLiteral("/repos/dueno/proyecto/contributors");

// Builds one well-formed contributor object whose fields all derive from the id; contributions is
// id × 10, so element(1234) counts 12340, and `extra` is spliced in before the closing brace.
QByteArray element(int id, const QByteArray &extra = {})
{
    return QByteArrayLiteral("{\"id\":") + QByteArray::number(id) + QByteArrayLiteral(",\"login\":\"user") + QByteArray::number(id)
        + QByteArrayLiteral("\",\"avatar_url\":\"https://avatars.test/") + QByteArray::number(id)
        + QByteArrayLiteral("\",\"html_url\":\"https://profiles.test/") + QByteArray::number(id)
        + QByteArrayLiteral("\",\"contributions\":") + QByteArray::number(id * 10) + extra + QByteArrayLiteral("}");
}

} // namespace

class tst_AboutController : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
    void countText_data();
    void countText();
    void theRequest();
    void otherStatusesGiveAnEmptyList_data();
    void otherStatusesGiveAnEmptyList();
    void noRepositoryAsksNothing();
    void onlyWebAddressesLeaveTheProgram();
    void aReplyAfterThePageClosedWritesNothing();

private:
    // Each controller opens profiles through a function that records the URL into `opened` when
    // that list is given and always reports success.
    std::unique_ptr<AboutController> controller(FakeHttpServer &server, QList<QUrl> *opened = nullptr,
                                                QString repository = QStringLiteral("dueno/proyecto"))
    {
        auto about = std::make_unique<AboutController>(AboutController::Sources{nullptr, [opened](const QUrl &url) {
            if (opened)
                opened->append(url);
            return true;
        }});
        // The page owns its reader here; in the program the views' services do.
        about->setReader(new ContributorsReader(m_http, server.origin(), repository, about.get()));
        return about;
    }

    // One HTTP client shared by every test in this class.
    Http m_http;
};

void tst_AboutController::decoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");

    // A count of -1 means listFromJson gives no list at all, so a single bad element rejects the
    // whole body rather than being skipped.
    QTest::newRow("two") << "[" + element(1) + "," + element(2) + "]" << 2;
    QTest::newRow("empty array") << QByteArray("[]") << 0;
    QTest::newRow("extra keys ignored") << "[" + element(1, ",\"type\":\"User\",\"site_admin\":false") + "]" << 1;
    QTest::newRow("one without html_url") << QByteArray("[") + element(1) + ",{\"id\":2,\"login\":\"b\",\"avatar_url\":"
                                                 "\"https://a.test/2\",\"contributions\":3}]"
                                          << -1;
    QTest::newRow("fractional contributions")
        << QByteArray("[{\"id\":2,\"login\":\"b\",\"avatar_url\":\"https://a.test/2\",\"html_url\":\"https://p.test/b\","
                      "\"contributions\":1.5}]")
        << -1;
    QTest::newRow("contributions as text")
        << QByteArray("[{\"id\":2,\"login\":\"b\",\"avatar_url\":\"https://a.test/2\",\"html_url\":\"https://p.test/b\","
                      "\"contributions\":\"3\"}]")
        << -1;
    QTest::newRow("id as text")
        << QByteArray("[{\"id\":\"2\",\"login\":\"b\",\"avatar_url\":\"https://a.test/2\",\"html_url\":\"https://p.test/b\","
                      "\"contributions\":3}]")
        << -1;
    QTest::newRow("empty avatar address")
        << QByteArray("[{\"id\":2,\"login\":\"b\",\"avatar_url\":\"\",\"html_url\":\"https://p.test/b\",\"contributions\":3}]")
        << -1;
    QTest::newRow("an object, not an array") << element(1) << -1;
    // The login mixes a direction override, escape and null characters, a C1 control and a
    // direction isolate around the letters; for the expected login "user1" below to hold, the
    // decoder has to drop them all.
    QTest::newRow("controls and an override in a login")
        << QByteArray("[{\"id\":1,\"login\":\"\\u202Eus\\u001ber\\u0000\\u009b1\\u2069\",\"avatar_url\":\"https://a.test/1\","
                      "\"html_url\":\"https://profiles.test/1\",\"contributions\":10}]")
        << 1;
    QTest::newRow("not JSON") << QByteArray("<html>") << -1;
}

void tst_AboutController::decoding()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    const auto list = GitHubContributor::listFromJson(body);
    // Compares the list's size, or -1 when there is no list, in one value, so a missing list and a
    // wrong size both fail on this line.
    QCOMPARE(list ? int(list->size()) : -1, count);
    if (count > 0) {
        // Every row with a positive count starts with a contributor whose id is 1, so the same
        // three checks fit them all.
        QCOMPARE(list->first().login, QStringLiteral("user1"));
        QCOMPARE(list->first().profileURL, QUrl(QStringLiteral("https://profiles.test/1")));
        QCOMPARE(list->first().contributions, 10);
    }
}

void tst_AboutController::countText_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one, singular") << qint64(1) << QStringLiteral("1 contribución");
    QTest::newRow("no digit grouping") << qint64(1234) << QStringLiteral("1234 contribuciones");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0 contribuciones");
}

void tst_AboutController::countText()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    // The default locale is set for the call and reset to C afterwards, so other tests see no
    // Spanish formatting.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    QCOMPARE(AboutController::countText(count), text);
    QLocale::setDefault(QLocale::c());
}

void tst_AboutController::theRequest()
{
    FakeHttpServer server;
    server.route(path, FakeReply::json("[" + element(1) + "," + element(1234) + "]"));
    auto about = controller(server);
    QSignalSpy loaded(about.get(), &AboutController::loaded);
    // The controller reports loading as soon as it has a reader, before componentComplete() starts
    // the request.
    QVERIFY(about->loading());
    about->componentComplete();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    // The reader asks for up to 100 contributors in one page and sends the program's own
    // User-Agent header.
    QCOMPARE(request.rawQuery, QByteArray("per_page=100"));
    QCOMPARE(request.header("User-Agent"), QByteArray("ZeduZizuz Linux"));
    QVERIFY(!about->loading());
    const QVariantList rows = about->contributorList();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].toMap().value(QStringLiteral("login")).toString(), QStringLiteral("user1234"));
    // 1234 contributors times 10 gives the 12340 count, written without digit grouping.
    QCOMPARE(rows[1].toMap().value(QStringLiteral("countText")).toString(), QStringLiteral("12340 contribuciones"));
    QCOMPARE(rows[0].toMap().value(QStringLiteral("avatarURL")).toString(), QStringLiteral("https://avatars.test/1"));
}

void tst_AboutController::otherStatusesGiveAnEmptyList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("403") << 403 << QByteArray("{\"message\":\"rate limit\"}");
    QTest::newRow("500") << 500 << QByteArray("[" + element(1) + "]");
    QTest::newRow("200 with one bad element") << 200 << QByteArray("[" + element(1) + ",{\"id\":2}]");
    // A status of 0 makes the server drop the connection instead of sending an answer.
    QTest::newRow("dropped connection") << 0 << QByteArray();
}

void tst_AboutController::otherStatusesGiveAnEmptyList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    FakeHttpServer server;
    // A 200 reply with one incomplete element yields an empty list, just like an error status or a
    // dropped connection.
    server.route(path, status == 0 ? FakeReply::dropped() : FakeReply::json(body, status));
    auto about = controller(server);
    QSignalSpy loaded(about.get(), &AboutController::loaded);
    about->componentComplete();
    QVERIFY(loaded.wait(10000));
    QVERIFY(!about->loading());
    QVERIFY(about->contributors().isEmpty());
}

void tst_AboutController::noRepositoryAsksNothing()
{
    FakeHttpServer server;
    // With an empty repository, componentComplete() ends loading at once, sends no request and
    // emits no load.
    auto about = controller(server, nullptr, QString());
    about->componentComplete();
    QVERIFY(!about->loading());
    QVERIFY(about->contributors().isEmpty());
    QVERIFY(server.requests().isEmpty());
    // The page then hides the contributors' box, which a configured repository keeps even when empty.
    QVERIFY(!about->listsContributors());
    QVERIFY(controller(server)->listsContributors());
}

void tst_AboutController::onlyWebAddressesLeaveTheProgram()
{
    FakeHttpServer server;
    // The served avatar and profile addresses both use the file scheme.
    server.route(path, FakeReply::json(QByteArray("[{\"id\":7,\"login\":\"x\",\"avatar_url\":\"file:///etc/passwd\","
                                                  "\"html_url\":\"file:///home/x\",\"contributions\":1}]")));
    QList<QUrl> opened;
    auto about = controller(server, &opened);
    QSignalSpy loaded(about.get(), &AboutController::loaded);
    about->componentComplete();
    QVERIFY(loaded.wait(10000));
    const QVariantMap row = about->contributorList().value(0).toMap();
    // A non-web avatar address is replaced by an empty string in the row.
    QCOMPARE(row.value(QStringLiteral("avatarURL")).toString(), QString());

    // openProfile refuses file, smb and custom schemes without calling the opener, so `opened`
    // stays empty.
    QVERIFY(!about->openProfile(QUrl(row.value(QStringLiteral("profileURL")).toString())));
    QVERIFY(!about->openProfile(QUrl(QStringLiteral("smb://server/share"))));
    QVERIFY(!about->openProfile(QUrl(QStringLiteral("zeduzizuz:open"))));
    QVERIFY(opened.isEmpty());
    QVERIFY(about->openProfile(QUrl(QStringLiteral("https://profiles.test/x"))));
    // The scheme check ignores case, so "HTTP" is accepted like "https", and only these two
    // accepted URLs reach the opener.
    QVERIFY(about->openProfile(QUrl(QStringLiteral("HTTP://profiles.test/y"))));
    QCOMPARE(opened.size(), 2);
}

void tst_AboutController::aReplyAfterThePageClosedWritesNothing()
{
    FakeHttpServer server;
    server.route(path, FakeReply::json("[" + element(1) + "]"));
    // The first page's answer waits until the page has closed.
    server.hold(path);
    auto closing = controller(server);
    QSignalSpy closedLoads(closing.get(), &AboutController::loaded);
    closing->componentComplete();
    // Waits up to 10 s until the held request has reached the server, so the page is closed only
    // while its answer is still pending.
    SETTLE_COMPARE_WITH_TIMEOUT(server.waiting(path), 1, 10000);
    // The controller is destroyed before the held answer is released, so that answer arrives after
    // the page has closed.
    closing.reset();
    server.release(path);

    // A page opened after it gets its own answer; the first reply has come back by then.
    auto open = controller(server);
    QSignalSpy loaded(open.get(), &AboutController::loaded);
    open->componentComplete();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(open->contributors().size(), 1);
    // The spy outlives the controller it watched, and its zero count shows that the late reply
    // emitted nothing.
    QCOMPARE(closedLoads.count(), 0);
}

ZZ_TEST_MAIN(tst_AboutController)
#include "tst_AboutController.moc"

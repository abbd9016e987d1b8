#include "session/FavoriteToggle.h"

#include "AccountHarness.h"
#include "FakeBackend.h"
#include "Settle.h"
#include "TestMain.h"
#include "TestTracks.h"
#include "account/CloudSyncStore.h"
#include "catalog/CatalogService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <algorithm>

#include <memory>

namespace {

Track catalogSong(const QString &title, std::optional<QString> videoID)
{
    return testTrack({.url = QUrl(QStringLiteral("https://catalog.invalid/watch?v=") + videoID.value_or(QString())),
                      .title = title,
                      .cloudID = std::move(videoID)});
}

// Answered a little later: the taps of a test come one after another, before the loop runs again.
FakeReply slow(int status)
{
    return {status, {}, {}, 5, false};
}

} // namespace

// The heart's toggle over the real account and cloud stores on the fake backend, signed in, with one
// favourite ("favorita01x") after the first sync.
class tst_FavoriteToggle : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newStateIsTheOppositeOfTheHeart_data();
    void newStateIsTheOppositeOfTheHeart();
    void tapsWhileInFlightAreIgnored();
    void localFileDoesNothing();
    void changeAnswersWithTheStoresMessage_data();
    void changeAnswersWithTheStoresMessage();
    void changeOfAUserWhoLeftSaysNothing();

private:
    std::unique_ptr<AccountHarness> m_harness;
    std::unique_ptr<AccountStore> m_account;
    std::unique_ptr<CloudSyncStore> m_cloud;
    std::unique_ptr<FavoriteToggle> m_toggle;
};

void tst_FavoriteToggle::init()
{
    m_harness = std::make_unique<AccountHarness>();
    m_account = m_harness->makeStore();
    QVERIFY(m_harness->signIn(*m_account, AccountHarness::firstUser, QStringLiteral("acc-1"), QStringLiteral("ref-1"),
                              QStringLiteral("ana@example.mx")));
    m_cloud = std::make_unique<CloudSyncStore>(m_harness->client(),
                                               CatalogService(m_harness->http, m_harness->backend.config()));
    m_harness->backend.reply(FakeBackend::favoritesRead,
                             FakeReply::json(R"([{"song_id":"favorita01x","title":"Favorita","artists":"Ana","thumbnail_url":null}])"));
    QCoro::waitFor(m_cloud->sync(m_account->session()));
    QCOMPARE(m_cloud->favoriteIDList(), QStringList{QStringLiteral("favorita01x")});
    m_toggle = std::make_unique<FavoriteToggle>(*m_account, *m_cloud);
}

void tst_FavoriteToggle::cleanup()
{
    m_toggle.reset();
    m_cloud.reset();
    m_account.reset();
    QCOMPARE(m_harness->backend.violations(), QStringList());
    m_harness.reset();
}

void tst_FavoriteToggle::newStateIsTheOppositeOfTheHeart_data()
{
    QTest::addColumn<QString>("videoID");
    QTest::addColumn<bool>("shown");

    QTest::newRow("favourite: removed") << "favorita01x" << true;
    QTest::newRow("not a favourite: added") << "otracancion" << false;
}

void tst_FavoriteToggle::newStateIsTheOppositeOfTheHeart()
{
    QFETCH(QString, videoID);
    QFETCH(bool, shown);

    const Track track = catalogSong(QStringLiteral("Canción"), videoID);
    QCOMPARE(m_toggle->isFavorite(track), shown);
    m_toggle->toggle(track);
    SETTLE_COMPARE(m_cloud->isFavorite(videoID), !shown);
    QCOMPARE(m_toggle->isFavorite(track), !shown);
    QCOMPARE(m_harness->backend.count(FakeBackend::favoritesUpsert), shown ? 0 : 1);
    QCOMPARE(m_harness->backend.count(FakeBackend::favoritesDelete), shown ? 1 : 0);
    const RecordedRequest sent = shown ? m_harness->backend.requests(FakeBackend::favoritesDelete).first()
                                       : m_harness->backend.requests(FakeBackend::favoritesUpsert).first();
    // With the account's session of the moment.
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer acc-1"));
    SETTLE_VERIFY(m_toggle->pendingIDList().isEmpty());
}

void tst_FavoriteToggle::tapsWhileInFlightAreIgnored()
{
    m_harness->backend.reply(FakeBackend::favoritesUpsert, slow(201));
    m_harness->backend.reply(FakeBackend::favoritesDelete, slow(204));
    const Track track = catalogSong(QStringLiteral("Nueva"), QStringLiteral("nuevacancio"));
    const Track other = catalogSong(QStringLiteral("Otra"), QStringLiteral("otracancion"));
    QSignalSpy pending(m_toggle.get(), &FavoriteToggle::pendingChanged);

    m_toggle->toggle(track);
    m_toggle->toggle(track);
    // Another song is not held up by the first.
    m_toggle->toggle(other);
    QCOMPARE(m_toggle->pendingIDList(), (QStringList{"nuevacancio", "otracancion"}));
    QVERIFY(m_toggle->isPending(QStringLiteral("nuevacancio")));
    m_toggle->toggle(track);
    SETTLE_VERIFY(m_toggle->pendingIDList().isEmpty());
    QCOMPARE(m_harness->backend.count(FakeBackend::favoritesUpsert), 2);
    QCOMPARE(m_harness->backend.count(FakeBackend::favoritesDelete), 0);
    QVERIFY(m_cloud->isFavorite(QStringLiteral("nuevacancio")));

    // Once answered, the next tap reads the new heart and takes the song away again.
    m_toggle->toggle(track);
    SETTLE_VERIFY(!m_cloud->isFavorite(QStringLiteral("nuevacancio")));
    QCOMPARE(m_harness->backend.count(FakeBackend::favoritesDelete), 1);
    SETTLE_VERIFY(m_toggle->pendingIDList().isEmpty());
}

void tst_FavoriteToggle::localFileDoesNothing()
{
    Track local = catalogSong(QStringLiteral("Archivo"), std::nullopt);
    local.url = QUrl::fromLocalFile(QStringLiteral("/tmp/archivo.m4a"));
    QVERIFY(!m_toggle->isFavorite(local));
    QSignalSpy pending(m_toggle.get(), &FavoriteToggle::pendingChanged);
    const int requests = int(m_harness->backend.requests().size());
    m_toggle->toggle(local);
    // Whatever the tap set going has run; a request would be out still, or counted below.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    const QList<QNetworkReply *> replies = m_harness->http.manager().findChildren<QNetworkReply *>();
    QVERIFY(std::all_of(replies.cbegin(), replies.cend(),
                        [](const QNetworkReply *reply) { return reply->isFinished(); }));
    QCOMPARE(pending.size(), 0);
    QCOMPARE(int(m_harness->backend.requests().size()), requests);
    // Not even the store's sign-in message, which a signed-in user would find wrong.
    QVERIFY(!m_cloud->hasMessage());
}

void tst_FavoriteToggle::changeAnswersWithTheStoresMessage_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("status");
    // Empty: no message.
    QTest::addColumn<QString>("message");

    QTest::newRow("saved") << true << 201 << QString();
    QTest::newRow("refused by the backend") << true << 500 << QStringLiteral("No se pudo actualizar Favoritos.");
    QTest::newRow("guest") << false << 201 << QStringLiteral("Inicia sesión para sincronizar favoritos.");
}

// The store's message about the change itself: what the heart's player shows.
void tst_FavoriteToggle::changeAnswersWithTheStoresMessage()
{
    QFETCH(bool, signedIn);
    QFETCH(int, status);
    QFETCH(QString, message);
    const std::optional<QString> expected = message.isEmpty() ? std::nullopt : std::optional(message);

    if (!signedIn)
        m_account->signOut();
    m_harness->backend.reply(FakeBackend::favoritesUpsert, FakeReply{status, {}, {}, 0, false});
    const Track track = catalogSong(QStringLiteral("Nueva"), QStringLiteral("nuevacancio"));
    // A refused change answers the second tap the same, although the store's message stays as it was.
    for (int tap = 0; tap < (expected ? 2 : 1); ++tap) {
        QCOMPARE(QCoro::waitFor(m_toggle->change(track)), expected);
        QCOMPARE(m_cloud->isFavorite(QStringLiteral("nuevacancio")), !expected);
        QVERIFY(m_toggle->pendingIDList().isEmpty());
    }
    QCOMPARE(m_harness->backend.count(FakeBackend::favoritesUpsert), !signedIn ? 0 : expected ? 2 : 1);
}

// Signed out while the change was on its way: whatever the store says then is not about that change.
void tst_FavoriteToggle::changeOfAUserWhoLeftSaysNothing()
{
    m_harness->backend.reply(FakeBackend::favoritesUpsert, FakeReply{500, {}, {}, FakeReply::untilReleased, false});
    const Track track = catalogSong(QStringLiteral("Nueva"), QStringLiteral("nuevacancio"));
    std::optional<std::optional<QString>> answer;
    const auto change = [&]() -> QCoro::Task<> {
        auto changing = m_toggle->change(track);
        answer = co_await std::move(changing);
    };
    auto running = change();
    SETTLE_COMPARE(m_harness->backend.server().waiting(QStringLiteral("/rest/v1/favorites")), 1);
    m_account->signOut();
    m_harness->backend.server().release(QStringLiteral("/rest/v1/favorites"));
    SETTLE_VERIFY(answer.has_value());
    // The store took the failure as its user's, who is still its current one until the next sync.
    QCOMPARE(m_cloud->messageText(), QStringLiteral("No se pudo actualizar Favoritos."));
    QCOMPARE(*answer, std::optional<QString>());
}

ZZ_TEST_MAIN(tst_FavoriteToggle)
#include "tst_FavoriteToggle.moc"

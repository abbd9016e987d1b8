/*
 * Exercises the writes AccountStore sends to the backend for a signed-in user: presence upserts,
 * avatar updates, and onboarding, which saves the chosen artists before it sets the profile's
 * onboarded flag. Before each test, init fixes the harness clock, signs the first user in with
 * avatar preset:1 and then clears the fake backend's record, so requests and counts show only what
 * the test itself caused. Each test scripts the reply for one backend call, runs the store's
 * coroutine to its end with QCoro::waitFor, and then checks the recorded request (headers, query,
 * JSON body), the result and the store's state. The remaining tests cover a store without a
 * session, which must send nothing, and writes answered only after sign-out.
 */
#include "account/AccountStore.h"

#include "AccountHarness.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoro/QCoroTask>

using OptionalTrack = std::optional<Track>;
// Registers the optional track and the artist list with the meta-type system, which QTest columns
// and QFETCH need for these types.
Q_DECLARE_METATYPE(OptionalTrack)
Q_DECLARE_METATYPE(QList<ArtistSuggestion>)

namespace {

// The first user's id as the test expects it in request bodies and in the id=eq. filter.
const QString userText = QStringLiteral("0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B");

// Yields an empty object when the body is not a JSON object, so a wrong body fails the comparison
// instead of crashing the test.
QJsonObject bodyObject(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Expected bodies are written as raw JSON literals; a malformed literal would parse to an empty
// object, which presence guards against by checking for nine keys.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Data-driven slots come in pairs, each _data slot filling the rows its namesake runs once per
// row; init and cleanup wrap every row, so no state carries over between rows.
class tst_AccountWrites : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void presence_data();
    void presence();
    void nothingWithoutSession();
    void avatar_data();
    void avatar();
    void onboarding_data();
    void onboarding();
    void onboardingWithoutArtists();
    void writesFinishingAfterSignOut();

private:
    std::unique_ptr<AccountHarness> m_harness;
    std::unique_ptr<AccountStore> m_store;
};

void tst_AccountWrites::init()
{
    m_harness = std::make_unique<AccountHarness>();
    // The clock's 871 ms never reach the expected bodies: last_seen_at and updated_at carry whole
    // seconds, ending in :53Z.
    m_harness->setNow(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 871), Qt::UTC));
    m_store = m_harness->makeStore();
    // The profile row starts the user with avatar preset:1, the value a failed avatar update must
    // leave in place.
    QVERIFY(m_harness->signIn(*m_store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                              FakeBackend::profileRow(QStringLiteral("preset:1"), false)));
    // Clears what sign-in sent, so requests() and count() see only the test's own calls.
    m_harness->backend.reset();
}

void tst_AccountWrites::cleanup()
{
    // The store goes first, so it never outlives the harness that made it and whose fake backend
    // it talks to.
    m_store.reset();
    m_harness.reset();
}

// The body must not depend on the reply, which the rows show by pairing a 201, a 500 and a dropped
// connection with the bodies expected for their inputs.
void tst_AccountWrites::presence_data()
{
    QTest::addColumn<OptionalTrack>("track");
    QTest::addColumn<bool>("isPlaying");
    QTest::addColumn<bool>("appActive");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QJsonObject>("expected");

    // Without a track every song field is sent as JSON null rather than left out, so all nine keys
    // are still present.
    QTest::newRow("no track") << OptionalTrack() << false << true << FakeReply{201, {}, {}, 0, false}
                              << parseObject(
                                     R"({"user_id":"0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B","app_active":true,)"
                                     R"("is_playing":false,"song_id":null,"song_title":null,"song_artist":null,)"
                                     R"("song_thumbnail_url":null,"last_seen_at":"2026-03-14T09:26:53Z",)"
                                     R"("updated_at":"2026-03-14T09:26:53Z"})");

    // A local file has no cloud identifier or artwork, so song_id and song_thumbnail_url go out as
    // null while its title and artist are still sent.
    const Track local{.id = QUuid::createUuid(),
                      .url = QUrl::fromLocalFile(QStringLiteral("/home/ana/Música/Canción.mp3")),
                      .title = QStringLiteral("Canción"),
                      .artist = QStringLiteral("Archivo local"),
                      .album = QString()};
    QTest::newRow("local file, failing reply")
        << OptionalTrack(local) << true << false << FakeReply{500, {}, "boom", 0, false}
        << parseObject(
               R"({"user_id":"0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B","app_active":false,"is_playing":true,)"
               R"("song_id":null,"song_title":"Canción","song_artist":"Archivo local","song_thumbnail_url":null,)"
               R"("last_seen_at":"2026-03-14T09:26:53Z","updated_at":"2026-03-14T09:26:53Z"})");

    // The catalog song's cloudID becomes song_id, and the space in its artwork address reaches the
    // body percent-encoded as %20.
    const Track catalog{.id = QUuid::createUuid(),
                        .url = QUrl(QStringLiteral("https://music.youtube.com/watch?v=dQw4w9WgXcQ")),
                        .title = QStringLiteral("Never"),
                        .artist = QStringLiteral("Rick & Co"),
                        .album = QStringLiteral("Album"),
                        .artworkURL = QUrl(QStringLiteral("https://lh3.googleusercontent.com/a b=w544-h544")),
                        .cloudID = QStringLiteral("dQw4w9WgXcQ")};
    QTest::newRow("catalog song, dropped connection")
        << OptionalTrack(catalog) << true << true << FakeReply::dropped()
        << parseObject(R"({"user_id":"0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B","app_active":true,"is_playing":true,)"
                       R"("song_id":"dQw4w9WgXcQ","song_title":"Never","song_artist":"Rick & Co",)"
                       R"("song_thumbnail_url":"https://lh3.googleusercontent.com/a%20b=w544-h544",)"
                       R"("last_seen_at":"2026-03-14T09:26:53Z","updated_at":"2026-03-14T09:26:53Z"})");
}

void tst_AccountWrites::presence()
{
    QFETCH(OptionalTrack, track);
    QFETCH(bool, isPlaying);
    QFETCH(bool, appActive);
    QFETCH(FakeReply, reply);
    QFETCH(QJsonObject, expected);
    // Nine keys: a literal that failed to parse would give zero and stop the row here.
    QCOMPARE(expected.size(), 9);

    m_harness->backend.reply(FakeBackend::presenceUpsert, reply);
    // No result is returned to check; waitFor spins the event loop until the report has had its
    // answer, whatever it was.
    QCoro::waitFor(m_store->reportPresence(track, isPlaying, appActive));

    QCOMPARE(m_harness->backend.violations(), QStringList());
    const auto sent = m_harness->backend.requests(FakeBackend::presenceUpsert);
    // Not a count of one: the network layer may send a request again when its connection drops, as
    // in the dropped-connection row.
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer acc-A"));
    // With on_conflict=user_id, merge-duplicates makes a repeated report update the user's one
    // presence row instead of adding another; return=minimal asks for no rows back.
    QCOMPARE(sent.first().header("Prefer"), QByteArray("resolution=merge-duplicates,return=minimal"));
    QCOMPARE(sent.first().rawQuery, QByteArray("on_conflict=user_id"));
    QCOMPARE(bodyObject(sent.first()), expected);
    // The reply changes nothing.
    QCOMPARE(m_store->message(), std::nullopt);
    // Even a 500 or a dropped connection leaves the session and its token alone and sets no
    // message.
    QCOMPARE(m_store->session()->accessToken, QStringLiteral("acc-A"));
}

// After signOut each write gives up before sending: updateAvatar and completeOnboarding report
// false, and the fake backend records no request at all.
void tst_AccountWrites::nothingWithoutSession()
{
    m_store->signOut();
    QCoro::waitFor(m_store->reportPresence(std::nullopt, false, true));
    QVERIFY(!QCoro::waitFor(m_store->updateAvatar(QStringLiteral("preset:2"))));
    const QList<ArtistSuggestion> artists{{QStringLiteral("UC1"), QStringLiteral("A"), std::nullopt}};
    QVERIFY(!QCoro::waitFor(m_store->completeOnboarding(artists)));
    QVERIFY(m_harness->backend.requests().isEmpty());
    // Sign-out also cleared the preset:1 avatar loaded at sign-in.
    QCOMPARE(m_store->avatarURL(), std::nullopt);
    QVERIFY(!m_store->onboarded());
}

// Only a 2xx status counts as saved: 299 still succeeds and 300 already fails; an expired token or
// a dropped connection fails the same way.
void tst_AccountWrites::avatar_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("saved");

    QTest::newRow("204") << FakeReply{204, {}, {}, 0, false} << true;
    QTest::newRow("200") << FakeReply::json("[]") << true;
    QTest::newRow("299") << FakeReply{299, {}, {}, 0, false} << true;
    QTest::newRow("300") << FakeReply{300, {}, {}, 0, false} << false;
    QTest::newRow("400") << FakeBackend::error(400, "message", "bad") << false;
    QTest::newRow("401") << FakeBackend::error(401, "message", "JWT expired") << false;
    QTest::newRow("dropped connection") << FakeReply::dropped() << false;
}

void tst_AccountWrites::avatar()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, saved);

    m_harness->backend.reply(FakeBackend::profilesUpdate, reply);
    const bool result = QCoro::waitFor(m_store->updateAvatar(QStringLiteral("preset:6")));

    QCOMPARE(result, saved);
    // The shown avatar changes only on success; otherwise it stays the preset:1 from sign-in.
    QCOMPARE(m_store->avatarURL(), std::optional<QString>(saved ? "preset:6" : "preset:1"));
    QCOMPARE(m_harness->backend.violations(), QStringList());
    const auto sent = m_harness->backend.requests(FakeBackend::profilesUpdate);
    QVERIFY(!sent.isEmpty());
    // The update is filtered to the signed-in user's own row by id=eq. and the user's id.
    QCOMPARE(sent.first().queryItems, (QList<std::pair<QString, QString>>{{"id", "eq." + userText}}));
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer acc-A"));
    // Unlike the upserts, this plain update sends no Prefer header.
    QCOMPARE(sent.first().headerCount("Prefer"), 0);
    QCOMPARE(bodyObject(sent.first()), (QJsonObject{{"avatar_url", "preset:6"}}));
    // A failed avatar update sets no message either; the false result is all the caller gets.
    QCOMPARE(m_store->message(), std::nullopt);
}

// flagSent says whether the profile update with onboarded was reached; done is the result
// completeOnboarding must give and the onboarded state it must leave.
void tst_AccountWrites::onboarding_data()
{
    QTest::addColumn<FakeReply>("artistsReply");
    QTest::addColumn<FakeReply>("flagReply");
    QTest::addColumn<bool>("flagSent");
    QTest::addColumn<bool>("done");

    const FakeReply created{201, {}, {}, 0, false};
    const FakeReply noContent{204, {}, {}, 0, false};
    QTest::newRow("both saved") << created << noContent << true << true;
    // When the artists are refused the flag is never sent, so a profile is not marked onboarded
    // without its artists.
    QTest::newRow("artists refused") << FakeBackend::error(409, "message", "conflict") << noContent << false << false;
    QTest::newRow("artists dropped") << FakeReply::dropped() << noContent << false << false;
    QTest::newRow("flag refused") << created << FakeBackend::error(500, "message", "boom") << true << false;
    // 304 is outside 2xx, so saved artists followed by a 304 still leave onboarding unfinished.
    QTest::newRow("flag 304") << created << FakeReply{304, {}, {}, 0, false} << true << false;
}

void tst_AccountWrites::onboarding()
{
    QFETCH(FakeReply, artistsReply);
    QFETCH(FakeReply, flagReply);
    QFETCH(bool, flagSent);
    QFETCH(bool, done);

    m_harness->backend.reply(FakeBackend::preferredArtistsUpsert, artistsReply);
    m_harness->backend.reply(FakeBackend::profilesUpdate, flagReply);
    const QList<ArtistSuggestion> artists{
        {QStringLiteral("UCmS75G-98QihSusY7NfCZtw"), QStringLiteral("Natalia Lafourcade"),
         QUrl(QStringLiteral("https://lh3.googleusercontent.com/n=w120-h120"))},
        {QStringLiteral("UCa1b2c3"), QStringLiteral("Café Tacvba"), std::nullopt},
    };

    QCOMPARE(QCoro::waitFor(m_store->completeOnboarding(artists)), done);
    QCOMPARE(m_store->onboarded(), done);
    // onboardedKnown is checked only after success; the test makes no claim about it after a
    // failure.
    if (done)
        QVERIFY(m_store->onboardedKnown());
    QCOMPARE(m_harness->backend.violations(), QStringList());

    const auto chosen = m_harness->backend.requests(FakeBackend::preferredArtistsUpsert);
    QVERIFY(!chosen.isEmpty());
    // Keyed on user and artist, so choosing an artist again merges into the existing row.
    QCOMPARE(chosen.first().rawQuery, QByteArray("on_conflict=user_id,artist_id"));
    QCOMPARE(chosen.first().header("Prefer"), QByteArray("resolution=merge-duplicates"));
    QCOMPARE(chosen.first().header("Authorization"), QByteArray("Bearer acc-A"));
    const QJsonArray rows = QJsonDocument::fromJson(chosen.first().body).array();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toObject(),
             (QJsonObject{{"user_id", userText},
                          {"artist_id", "UCmS75G-98QihSusY7NfCZtw"},
                          {"name", "Natalia Lafourcade"},
                          {"thumbnail_url", "https://lh3.googleusercontent.com/n=w120-h120"},
                          {"source", "onboarding"}}));
    // An artist without a thumbnail has the thumbnail_url key left out, not set to null as
    // presence does with its song fields.
    QCOMPARE(rows.at(1).toObject(),
             (QJsonObject{
                 {"user_id", userText}, {"artist_id", "UCa1b2c3"}, {"name", "Café Tacvba"}, {"source", "onboarding"}}));

    const auto flags = m_harness->backend.requests(FakeBackend::profilesUpdate);
    // The flag request exists exactly when the artists step succeeded.
    QCOMPARE(flags.isEmpty(), !flagSent);
    if (flagSent) {
        QCOMPARE(flags.first().queryItems, (QList<std::pair<QString, QString>>{{"id", "eq." + userText}}));
        QCOMPARE(bodyObject(flags.first()), (QJsonObject{{"onboarded", true}}));
    }
}

// An empty choice returns false at once, without a request and without marking onboarding done.
void tst_AccountWrites::onboardingWithoutArtists()
{
    QVERIFY(!QCoro::waitFor(m_store->completeOnboarding({})));
    QVERIFY(m_harness->backend.requests().isEmpty());
    QVERIFY(!m_store->onboarded());
}

void tst_AccountWrites::writesFinishingAfterSignOut()
{
    // Both answered only once the user has signed out.
    FakeReply slow{204, {}, {}, FakeReply::untilReleased, false};
    m_harness->backend.reply(FakeBackend::profilesUpdate, slow);
    FakeReply slowArtists{201, {}, {}, FakeReply::untilReleased, false};
    m_harness->backend.reply(FakeBackend::preferredArtistsUpsert, slowArtists);

    QCoro::Task<bool> avatar = m_store->updateAvatar(QStringLiteral("preset:8"));
    const QList<ArtistSuggestion> artists{{QStringLiteral("UC1"), QStringLiteral("A"), std::nullopt}};
    QCoro::Task<bool> onboarding = m_store->completeOnboarding(artists);
    // Sign-out must come while both requests wait at the fake server, not before either was sent.
    ZZ_TRY_COMPARE(m_harness->backend.requests().size(), 2);
    m_store->signOut();
    // Released only after sign-out, so both answers arrive for an account that is gone.
    m_harness->backend.server().release(FakeBackend::profilesUpdate.path);
    m_harness->backend.server().release(FakeBackend::preferredArtistsUpsert.path);

    // Neither may mark the signed-out account, nor the next one.
    QVERIFY(!QCoro::waitFor(std::move(avatar)));
    QVERIFY(!QCoro::waitFor(std::move(onboarding)));
    QCOMPARE(m_store->avatarURL(), std::nullopt);
    QVERIFY(!m_store->onboarded());
    // One profile update, the avatar's: the onboarding flag was not sent after its artists answer
    // came in signed out.
    QCOMPARE(m_harness->backend.count(FakeBackend::profilesUpdate), 1);
}

ZZ_TEST_MAIN(tst_AccountWrites)
#include "tst_AccountWrites.moc"

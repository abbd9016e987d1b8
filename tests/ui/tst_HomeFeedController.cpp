/*
 * Checks HomeFeedController without a screen. Its static helpers (load key, greeting,
 * continue-listening choice, artist picking) are checked against tables. Its loads are checked
 * through a Feed, whose fields the controller reads through callbacks, and a ScriptedCatalog that
 * ends searches by query text. Load tests start searches with componentComplete or sourcesChanged,
 * then answer or fail them one by one in a chosen order, because a load writes its lists only once
 * every one of its searches has ended. A HomeFeedMemory handed to a rebuilt controller shows that
 * a finished load is reused while the key stays the same.
 */
#include "catalog/TrackListModel.h"
#include "ui/models/ArtistSectionListModel.h"
#include "ui/viewmodels/HomeFeedController.h"
#include "ui/viewmodels/HomeFeedMemory.h"

#include "FakeCatalogSearch.h"
#include "TestMain.h"
#include "TestTracks.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The URL is built from the title, so songs with different titles differ in URL as well as in
// title.
Track song(const QString &title)
{
    return testTrack({.url = QUrl(QStringLiteral("https://media.test/%1.m4a").arg(title)), .title = title});
}

// Titles run from stem0 to stem(count-1), so songs("q", 3) gives q0, q1, q2, and a count of zero
// gives an empty list. Calling it again with the same arguments rebuilds the same titles, which is
// how the expected lists are written.
QList<Track> songs(const QString &stem, int count)
{
    QList<Track> list;
    for (int i = 0; i < count; ++i)
        list.append(song(stem + QString::number(i)));
    return list;
}

// Tests compare titles when the expected list is built anew by songs(), so only names and their
// order are checked, not the other Track fields.
QStringList titles(const QList<Track> &tracks)
{
    QStringList list;
    for (const Track &track : tracks)
        list.append(track.title);
    return list;
}

// The third member is left empty; these tests use only the id and the name.
PreferredArtist artist(const QString &id, const QString &name)
{
    return {id, name, std::nullopt};
}

// The fake catalog answered by text: each answer or failure ends the oldest open search for that text, and
// the search goes on inside that call, so that once it returns, everything the answer sets off has happened.
class ScriptedCatalog
{
public:
    // The catalog handed to the controller through setCatalog; it lives as long as this object
    // does.
    FakeCatalogSearch *search() { return &m_fake; }

    // Every request recorded, answered or not, in the order it was asked; tests compare its size
    // before and after a step to count the searches that step started.
    QStringList queries() const
    {
        QStringList list;
        for (const FakeCatalogSearch::Request &request : m_fake.requests())
            list.append(request.query);
        return list;
    }

    bool answer(const QString &query, const QList<Track> &tracks) { return end(query, tracks); }
    // A failure ends the search with no list at all, which differs from answer(query, {}), which
    // ends it with an empty list.
    bool fail(const QString &query) { return end(query, std::nullopt); }

private:
    // A negative index means no Songs request with this text is open, and the false result lets
    // QVERIFY catch an answer to a query never asked or already ended. When two searches share a
    // text, as when a single artist's name is both the quick-pick query and its own section's
    // search, successive calls end them in the order they were asked.
    bool end(const QString &query, std::optional<QList<Track>> tracks)
    {
        const int index = m_fake.openRequest(FakeCatalogSearch::Kind::Songs, query);
        if (index < 0)
            return false;
        m_fake.answerSongs(index, std::move(tracks));
        return true;
    }

    FakeCatalogSearch m_fake;
};

// Load keys show this id in upper case without braces.
const QUuid someUser = QUuid(QStringLiteral("{0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b}"));

} // namespace

class tst_HomeFeedController : public QObject
{
    Q_OBJECT

private slots:
    void loadKey_data();
    void loadKey();
    void greeting_data();
    void greeting();
    void greetingFollowsTheClockSet();
    void continueListening_data();
    void continueListening();
    void pickingShufflesFromTheBack();

    void signedOutWithoutArtistsAsksForTheFallback();
    void sectionsComeInPickedOrderWhateverOrderTheyFinish();
    void nothingIsWrittenBeforeEveryArtistSearchEnds();
    void manyResultsAreCut();
    void failuresEndLoadingWithEmptyLists();
    void aSupersededLoadWritesNothing();
    void renamingAnArtistDoesNotLoadAgain();
    void historyFeedsContinueListening();
    void aNewScreenShowsWhatTheSessionFound_data();
    void aNewScreenShowsWhatTheSessionFound();

private:
    // The controller's sources are lambdas that capture this, so a Feed must stay where it was
    // built. A field changed here is seen the next time the controller calls its sources.
    struct Feed
    {
        ScriptedCatalog catalog;
        // No session means a guest: the key starts with "guest" and the greeting carries no name.
        std::optional<FennSession> session;
        QList<PreferredArtist> artists;
        QList<Track> history;
        // At 15:00 the clock sits in the afternoon band, so the greeting reads "¡Buenas tardes!".
        QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(15, 0));
        // Always the first index: the shuffle becomes a fixed rotation.
        qsizetype fixedIndex = 0;
        std::unique_ptr<HomeFeedController> controller;

        // The controller is built here, before a test sets the session, the artists or the
        // history; it asks nothing until componentComplete.
        explicit Feed(HomeFeedMemory *memory = nullptr) { remake(memory); }

        // The screen made again, as a return to its tab does: the old controller goes first.
        void remake(HomeFeedMemory *memory)
        {
            controller.reset();
            // The picker returns min(fixedIndex, bound - 1): with fixedIndex at 0 that is 0 for
            // every bound.
            controller = std::make_unique<HomeFeedController>(HomeFeedController::Sources{
                [this] { return session; },
                [this] { return artists; },
                [this] { return history; },
                [this](qsizetype bound) { return std::min(fixedIndex, bound - 1); },
                [this] { return now; },
            });
            controller->setCatalog(catalog.search());
            controller->setMemory(memory);
        }
    };
};

void tst_HomeFeedController::loadKey_data()
{
    // A key is the upper-case user id or "guest", then a bar, then the artist ids comma-joined in
    // list order. Names never enter it, so Beta (UC2) followed by Alfa (UC1) gives
    // "guest|UC2,UC1".
    QTest::addColumn<std::optional<QUuid>>("user");
    QTest::addColumn<QList<PreferredArtist>>("artists");
    QTest::addColumn<QString>("key");

    QTest::newRow("guest, no artists") << std::optional<QUuid>() << QList<PreferredArtist>() << QStringLiteral("guest|");
    QTest::newRow("user, upper-case")
        << std::optional<QUuid>(someUser) << QList<PreferredArtist>() << QStringLiteral("0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B|");
    QTest::newRow("ids in list order, not names")
        << std::optional<QUuid>() << QList<PreferredArtist>{artist("UC2", "Beta"), artist("UC1", "Alfa")}
        << QStringLiteral("guest|UC2,UC1");
}

void tst_HomeFeedController::loadKey()
{
    QFETCH(std::optional<QUuid>, user);
    QFETCH(QList<PreferredArtist>, artists);
    QFETCH(QString, key);
    QCOMPARE(HomeFeedController::homeLoadKey(user, artists), key);
}

void tst_HomeFeedController::greeting_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<std::optional<QString>>("email");
    QTest::addColumn<QString>("greeting");

    // Rows sit on the edges of each band: hours 0 to 11 give días, 12 to 19 tardes and 20 to 23
    // noches. The name is the e-mail up to its first @ ("a@b@c" gives "a"), or the whole text when
    // there is no @. It is left out when that part is empty, as with a leading @ or an empty
    // address.
    const std::optional<QString> none;
    QTest::newRow("midnight") << QTime(0, 0) << none << QStringLiteral("¡Buenos días!");
    QTest::newRow("11:59") << QTime(11, 59) << none << QStringLiteral("¡Buenos días!");
    QTest::newRow("12:00") << QTime(12, 0) << none << QStringLiteral("¡Buenas tardes!");
    QTest::newRow("19:59") << QTime(19, 59) << none << QStringLiteral("¡Buenas tardes!");
    QTest::newRow("20:00") << QTime(20, 0) << none << QStringLiteral("¡Buenas noches!");
    QTest::newRow("23:59") << QTime(23, 59) << none << QStringLiteral("¡Buenas noches!");
    QTest::newRow("e-mail") << QTime(15, 0) << std::optional<QString>(QStringLiteral("ana.ruiz@correo.mx"))
                            << QStringLiteral("¡Buenas tardes, ana.ruiz!");
    QTest::newRow("first @ only") << QTime(15, 0) << std::optional<QString>(QStringLiteral("a@b@c"))
                                  << QStringLiteral("¡Buenas tardes, a!");
    QTest::newRow("no @") << QTime(9, 0) << std::optional<QString>(QStringLiteral("ana"))
                          << QStringLiteral("¡Buenos días, ana!");
    QTest::newRow("leading @") << QTime(15, 0) << std::optional<QString>(QStringLiteral("@correo.mx"))
                               << QStringLiteral("¡Buenas tardes!");
    QTest::newRow("empty e-mail") << QTime(21, 0) << std::optional<QString>(QString()) << QStringLiteral("¡Buenas noches!");
}

void tst_HomeFeedController::greeting()
{
    QFETCH(QTime, time);
    QFETCH(std::optional<QString>, email);
    QFETCH(QString, greeting);
    QCOMPARE(HomeFeedController::greeting(QDateTime(QDate(2026, 3, 14), time), email), greeting);
}

void tst_HomeFeedController::continueListening_data()
{
    QTest::addColumn<int>("historyCount");
    QTest::addColumn<int>("quickPickCount");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<int>("count");

    // Any history wins, even when it is shorter than the limit of twelve: three history songs give
    // three, and the quick picks go unused. Only an empty history falls back to the quick picks,
    // cut to twelve.
    QTest::newRow("history first") << 15 << 20 << QStringLiteral("h0") << 12;
    QTest::newRow("short history, quick picks unused") << 3 << 20 << QStringLiteral("h0") << 3;
    QTest::newRow("empty history") << 0 << 20 << QStringLiteral("q0") << 12;
    QTest::newRow("nothing at all") << 0 << 0 << QString() << 0;
}

void tst_HomeFeedController::continueListening()
{
    QFETCH(int, historyCount);
    QFETCH(int, quickPickCount);
    QFETCH(QString, firstTitle);
    QFETCH(int, count);
    const QList<Track> history = songs(QStringLiteral("h"), historyCount);
    const QList<Track> quickPicks = songs(QStringLiteral("q"), quickPickCount);
    const QList<Track> result = HomeFeedController::continueListening(history, quickPicks);
    QCOMPARE(result.size(), count);
    if (count > 0) {
        QCOMPARE(result.first().title, firstTitle);
        // The result is a prefix of whichever list was chosen, so its order is kept and nothing
        // from the other list is mixed in.
        QCOMPARE(result, (historyCount > 0 ? history : quickPicks).first(count));
    }
}

// The picker gets a bound and returns an index below it. "keep" returns the last index, leaves the
// order alone and records the bounds 5, 4, 3, 2, and four of the five are kept. "front" always
// returns 0, and the expected lists match swapping the last unshuffled slot with the first each
// time: A B C D E becomes E B C D A, then D B C E A, C B D E A and B C D E A, whose first four are
// kept. Three artists give B C A, and none give none.
void tst_HomeFeedController::pickingShufflesFromTheBack()
{
    const QList<PreferredArtist> five{artist("1", "A"), artist("2", "B"), artist("3", "C"), artist("4", "D"),
                                      artist("5", "E")};
    const auto names = [](const QList<PreferredArtist> &list) {
        QStringList result;
        for (const PreferredArtist &entry : list)
            result.append(entry.name);
        return result;
    };

    QList<qsizetype> bounds;
    const auto keep = [&bounds](qsizetype bound) {
        bounds.append(bound);
        return bound - 1;
    };
    QCOMPARE(names(HomeFeedController::pickArtists(five, keep)), QStringList({"A", "B", "C", "D"}));
    QCOMPARE(bounds, QList<qsizetype>({5, 4, 3, 2}));

    const auto front = [](qsizetype) { return qsizetype(0); };
    QCOMPARE(names(HomeFeedController::pickArtists(five, front)), QStringList({"B", "C", "D", "E"}));
    const QList<PreferredArtist> three = five.first(3);
    QCOMPARE(names(HomeFeedController::pickArtists(three, front)), QStringList({"B", "C", "A"}));
    QVERIFY(HomeFeedController::pickArtists({}, front).isEmpty());
}

// A clock set on the screen's controller changes the greeting shown, with its change announced.
void tst_HomeFeedController::greetingFollowsTheClockSet()
{
    Feed feed;
    feed.session = FennSession{QString(), QString(), someUser, QStringLiteral("ana@correo.mx")};
    HomeFeedController &home = *feed.controller;
    // Each of the three times falls in a different band, so each setClock changes the greeting and
    // emits greetingChanged once; a clock that leaves the greeting unchanged is not tried. The
    // name comes from the session's e-mail, up to the @.
    QSignalSpy changed(&home, &HomeFeedController::greetingChanged);
    const struct
    {
        QTime time;
        QString greeting;
    } cases[] = {{QTime(8, 0), QStringLiteral("¡Buenos días, ana!")},
                 {QTime(19, 59), QStringLiteral("¡Buenas tardes, ana!")},
                 {QTime(21, 30), QStringLiteral("¡Buenas noches, ana!")}};
    for (const auto &entry : cases) {
        home.setClock([time = entry.time] { return QDateTime(QDate(2026, 3, 14), time); });
        QCOMPARE(home.greeting(), entry.greeting);
    }
    QCOMPARE(changed.count(), 3);
}

void tst_HomeFeedController::signedOutWithoutArtistsAsksForTheFallback()
{
    Feed feed;
    HomeFeedController &home = *feed.controller;
    // A freshly built controller reports loading and shows the carousel placeholder before any
    // search has been made.
    QVERIFY(home.loading());
    QVERIFY(home.showsCarouselPlaceholder());
    QVERIFY(feed.catalog.queries().isEmpty()); // nothing before the screen is complete

    home.componentComplete();
    QCOMPARE(home.loadKey(), QStringLiteral("guest|"));
    // With no artists, the quick picks come from the fallback query, and the three searches are
    // asked in this order.
    QCOMPARE(feed.catalog.queries(), QStringList({HomeFeedController::fallbackQuickPickQuery,
                                                  HomeFeedController::newReleasesQuery,
                                                  HomeFeedController::popularPlaylistsQuery}));
    QCOMPARE(home.greeting(), QStringLiteral("¡Buenas tardes!"));

    QSignalSpy loaded(&home, &HomeFeedController::loaded);
    // The answers come in the reverse of the order asked, and loaded fires only once, after the
    // last of them.
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, songs("p", 3)));
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, songs("n", 2)));
    QVERIFY(feed.catalog.answer(HomeFeedController::fallbackQuickPickQuery, songs("q", 4)));
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!home.loading());
    QVERIFY(!home.showsCarouselPlaceholder());
    QCOMPARE(titles(home.quickPickModel()->tracks()), titles(songs("q", 4)));
    QCOMPARE(titles(home.newReleaseModel()->tracks()), titles(songs("n", 2)));
    QCOMPARE(titles(home.popularPlaylistModel()->tracks()), titles(songs("p", 3)));
    // With no artists there are no artist sections.
    QCOMPARE(home.personalizedModel()->rowCount(), 0);
}

void tst_HomeFeedController::sectionsComeInPickedOrderWhateverOrderTheyFinish()
{
    Feed feed;
    feed.session = FennSession{QString(), QString(), someUser, QStringLiteral("ana@correo.mx")};
    // Five artists; the rotation picks B, C, D, E and leaves A out.
    feed.artists = {artist("1", "A"), artist("2", "B"), artist("3", "C"), artist("4", "D"), artist("5", "E")};
    HomeFeedController &home = *feed.controller;
    home.componentComplete();
    QCOMPARE(home.greeting(), QStringLiteral("¡Buenas tardes, ana!"));
    // The quick-pick query joins the picked names with spaces in picked order. New releases and
    // playlists follow, then one search per picked artist in that same order.
    QCOMPARE(feed.catalog.queries(),
             QStringList({"B C D E", HomeFeedController::newReleasesQuery, HomeFeedController::popularPlaylistsQuery,
                          "B", "C", "D", "E"}));

    QSignalSpy loaded(&home, &HomeFeedController::loaded);
    // The artist answers arrive out of order and mixed: E with twelve songs, C failing, D with one
    // song and B with none.
    QVERIFY(feed.catalog.answer("E", songs("e", 12)));
    QVERIFY(feed.catalog.fail("C"));
    QVERIFY(feed.catalog.answer("D", songs("d", 1)));
    QVERIFY(feed.catalog.answer("B", {}));
    QVERIFY(feed.catalog.answer("B C D E", songs("q", 2)));
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, {}));
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, {}));
    QCOMPARE(loaded.count(), 1);

    const QList<ArtistHomeSection> sections = home.personalizedModel()->sections();
    // Only D and E have songs; the failed C and the empty B get no section. D comes before E even
    // though E answered first.
    QCOMPARE(sections.size(), 2);
    QCOMPARE(sections.at(0).artist, QStringLiteral("D"));
    QCOMPARE(titles(sections.at(0).tracks), titles(songs("d", 1)));
    QCOMPARE(sections.at(1).artist, QStringLiteral("E"));
    // E's twelve songs are cut to ten in its section.
    QCOMPARE(titles(sections.at(1).tracks), titles(songs("e", 10)));
    const QModelIndex first = home.personalizedModel()->index(0);
    QCOMPARE(first.data(ArtistSectionListModel::TitleRole).toString(), QStringLiteral("Porque te gusta D"));
    auto *firstTracks = first.data(ArtistSectionListModel::TracksRole).value<TrackListModel *>();
    QVERIFY(firstTracks);
    QCOMPARE(firstTracks->count(), 1);
}

void tst_HomeFeedController::nothingIsWrittenBeforeEveryArtistSearchEnds()
{
    Feed feed;
    feed.artists = {artist("1", "Uno"), artist("2", "Dos")};
    HomeFeedController &home = *feed.controller;
    home.componentComplete();
    // The spy is attached after loading has already started, so any loadingChanged here would mean
    // loading switched off too early.
    QSignalSpy loadingChanged(&home, &HomeFeedController::loadingChanged);

    // With index 0 picked each time, the two artists swap to Dos, Uno, which is why the quick-pick
    // query reads "Dos Uno".
    QVERIFY(feed.catalog.answer("Dos Uno", songs("q", 3)));
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, songs("n", 3)));
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, songs("p", 3)));
    QVERIFY(feed.catalog.answer("Uno", songs("u", 3)));
    // One artist search still runs: no list has been written.
    QVERIFY(home.quickPickModel()->tracks().isEmpty());
    QVERIFY(home.newReleaseModel()->tracks().isEmpty());
    QVERIFY(home.popularPlaylistModel()->tracks().isEmpty());
    QCOMPARE(home.personalizedModel()->rowCount(), 0);
    QVERIFY(home.loading());
    QCOMPARE(loadingChanged.count(), 0);

    // The last artist search ends the load: every list is written together, and Dos, picked first,
    // heads the sections.
    QVERIFY(feed.catalog.answer("Dos", songs("d", 3)));
    QVERIFY(!home.loading());
    QCOMPARE(home.quickPickModel()->count(), 3);
    QCOMPARE(home.personalizedModel()->rowCount(), 2);
    QCOMPARE(home.personalizedModel()->sections().at(0).artist, QStringLiteral("Dos"));
}

void tst_HomeFeedController::manyResultsAreCut()
{
    Feed feed;
    HomeFeedController &home = *feed.controller;
    home.componentComplete();
    QSignalSpy loaded(&home, &HomeFeedController::loaded);
    const QList<Track> quick = songs("q", 25);
    QVERIFY(feed.catalog.answer(HomeFeedController::fallbackQuickPickQuery, quick));
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, songs("n", 25)));
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, songs("p", 11)));
    QCOMPARE(loaded.count(), 1);
    // The answers of 25, 25 and 11 songs show the limits: the quick picks keep 20, the carousel
    // keeps their first 5, continue listening (with no history) keeps their first 12, and new
    // releases and playlists keep 10 each.
    QCOMPARE(home.quickPickModel()->tracks(), quick.first(20));
    QCOMPARE(home.carouselModel()->tracks(), quick.first(5));
    QCOMPARE(home.continueListeningModel()->tracks(), quick.first(12));
    QCOMPARE(titles(home.newReleaseModel()->tracks()), titles(songs("n", 10)));
    QCOMPARE(titles(home.popularPlaylistModel()->tracks()), titles(songs("p", 10)));
}

void tst_HomeFeedController::failuresEndLoadingWithEmptyLists()
{
    Feed feed;
    feed.artists = {artist("1", "Uno")};
    HomeFeedController &home = *feed.controller;
    home.componentComplete();
    QSignalSpy loaded(&home, &HomeFeedController::loaded);
    // Each failure is logged, named for the search that failed.
    for (const char *what : {"quick picks", "new releases", "popular playlists", "artist section"})
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Home %1 search failed: ").arg(QLatin1String(what))));
    // queries() returns a copy, so ending searches inside the loop does not disturb it; the
    // quick-pick search "Uno" and the section search "Uno" both fail.
    for (const QString &query : feed.catalog.queries())
        QVERIFY(feed.catalog.fail(query));
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!home.loading());
    // A load that found nothing still ends loading and hides the placeholder, leaving every list
    // empty.
    QVERIFY(!home.showsCarouselPlaceholder());
    QCOMPARE(home.quickPickModel()->count(), 0);
    QCOMPARE(home.newReleaseModel()->count(), 0);
    QCOMPARE(home.popularPlaylistModel()->count(), 0);
    QCOMPARE(home.personalizedModel()->rowCount(), 0);
    QCOMPARE(home.continueListeningModel()->count(), 0);
}

void tst_HomeFeedController::aNewScreenShowsWhatTheSessionFound_data()
{
    QTest::addColumn<bool>("firstFindsNothing");
    QTest::addColumn<bool>("artistsChange");
    QTest::addColumn<bool>("asksAgain");

    // Reuse needs both conditions: the same key and a first load that found something. A changed
    // artist list changes the key, and a first load where every search failed is not reused, even
    // under the same key.
    QTest::newRow("same key") << false << false << false;
    QTest::newRow("artists changed meanwhile") << false << true << true;
    QTest::newRow("first load found nothing") << true << false << true;
}

void tst_HomeFeedController::aNewScreenShowsWhatTheSessionFound()
{
    QFETCH(bool, firstFindsNothing);
    QFETCH(bool, artistsChange);
    QFETCH(bool, asksAgain);

    HomeFeedMemory memory;
    Feed feed(&memory);
    feed.artists = {artist("1", "Uno")};
    feed.controller->componentComplete();
    const QStringList firstAsked = feed.catalog.queries();
    // One artist gives four searches: "Uno" as the quick-pick query, new releases, playlists, and
    // "Uno" again for its section.
    QCOMPARE(firstAsked.size(), 4);
    // Each answer is named after the first three characters of its query, so both "Uno" searches
    // get Uno0 to Uno11.
    for (const QString &query : firstAsked) {
        if (firstFindsNothing)
            QVERIFY(feed.catalog.fail(query));
        else
            QVERIFY(feed.catalog.answer(query, songs(query.left(3), 12)));
    }
    QVERIFY(!feed.controller->loading());

    if (artistsChange)
        feed.artists = {artist("2", "Dos")};
    // The old controller is destroyed and the new one is given the same memory before its
    // componentComplete.
    feed.remake(&memory);
    HomeFeedController &home = *feed.controller;
    // The spy is attached before componentComplete, so a reused load has to announce loaded during
    // that call to be counted.
    QSignalSpy loaded(&home, &HomeFeedController::loaded);
    home.componentComplete();

    QCOMPARE(feed.catalog.queries().size() - firstAsked.size(), asksAgain ? 4 : 0);
    if (asksAgain) {
        // The new load has only started: its four searches wait unanswered, and the row ends here.
        QVERIFY(home.loading());
        return;
    }
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!home.loading());
    QVERIFY(!home.showsCarouselPlaceholder());
    // The reused quick picks are the twelve "Uno" songs. Every other list keeps its limit, there
    // is one section, and continue listening takes twelve of the quick picks because there is no
    // history.
    QCOMPARE(titles(home.quickPickModel()->tracks()), titles(songs(QStringLiteral("Uno"), 12).first(12)));
    QCOMPARE(home.carouselModel()->count(), HomeFeedController::carouselLimit);
    QCOMPARE(home.newReleaseModel()->count(), HomeFeedController::releaseLimit);
    QCOMPARE(home.popularPlaylistModel()->count(), HomeFeedController::playlistLimit);
    QCOMPARE(home.personalizedModel()->rowCount(), 1);
    QCOMPARE(home.continueListeningModel()->count(), HomeFeedController::continueListeningLimit);
}

void tst_HomeFeedController::aSupersededLoadWritesNothing()
{
    Feed feed;
    HomeFeedController &home = *feed.controller;
    home.componentComplete();
    QSignalSpy loaded(&home, &HomeFeedController::loaded);

    // A first load finishes, then the user signs in: the second load keeps the first one's lists meanwhile.
    QVERIFY(feed.catalog.answer(HomeFeedController::fallbackQuickPickQuery, songs("guest", 6)));
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, songs("n", 1)));
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, songs("p", 1)));
    QCOMPARE(loaded.count(), 1);

    // Setting a session changes the key from "guest|" to the user's id, so sourcesChanged starts a
    // second load.
    feed.session = FennSession{QString(), QString(), someUser, QStringLiteral("ana@correo.mx")};
    home.sourcesChanged();
    QVERIFY(home.loading());
    QVERIFY(!home.showsCarouselPlaceholder()); // the earlier quick picks stay on screen
    // Then the preferred artists arrive: a third load replaces the second before either has answered.
    feed.artists = {artist("1", "Uno")};
    home.sourcesChanged();
    // Keys carry the artist ids, so the third load's key ends in "|1".
    QCOMPARE(home.loadKey(), QStringLiteral("0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B|1"));

    // The second load answers first, whole: it writes nothing and loading stays on.
    QVERIFY(feed.catalog.answer(HomeFeedController::fallbackQuickPickQuery, songs("stale", 3)));
    // The second and third loads both have open searches with these texts; each answer ends the
    // oldest open one, so these three go to the second load.
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, {}));
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, {}));
    QCOMPARE(loaded.count(), 1);
    // The superseded second load drops its finished answers: loaded does not fire, and the guest
    // lists stay.
    QVERIFY(home.loading());
    QCOMPARE(titles(home.quickPickModel()->tracks()), titles(songs("guest", 6)));
    QCOMPARE(home.newReleaseModel()->count(), 1);

    // With one artist the quick-pick query is that artist's name; it was asked before the artist's own search.
    QVERIFY(feed.catalog.answer("Uno", songs("fresh", 4)));
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, songs("n2-", 2)));
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, songs("p2-", 2)));
    QCOMPARE(loaded.count(), 1);
    // This second "Uno" ends the artist search, the last one open in the third load, which then
    // writes every list and fires loaded.
    QVERIFY(feed.catalog.answer("Uno", songs("u", 2)));
    QCOMPARE(loaded.count(), 2);
    QVERIFY(!home.loading());
    QCOMPARE(titles(home.quickPickModel()->tracks()), titles(songs("fresh", 4)));
    QCOMPARE(titles(home.newReleaseModel()->tracks()), titles(songs("n2-", 2)));
    QCOMPARE(home.personalizedModel()->rowCount(), 1);
    QCOMPARE(titles(home.personalizedModel()->sections().at(0).tracks), titles(songs("u", 2)));
}

void tst_HomeFeedController::renamingAnArtistDoesNotLoadAgain()
{
    Feed feed;
    feed.artists = {artist("1", "Uno"), artist("2", "Dos")};
    HomeFeedController &home = *feed.controller;
    home.componentComplete();
    const qsizetype searches = feed.catalog.queries().size();
    // Two artists give five searches: quick picks, new releases, playlists and one per artist.
    QCOMPARE(searches, 5);

    // The id stays "1", so the key is unchanged and no search starts.
    feed.artists[0].name = QStringLiteral("Uno (nuevo nombre)");
    home.sourcesChanged();
    QCOMPARE(feed.catalog.queries().size(), searches);

    // Swapping the order changes the key, so a whole new load of five searches starts while the
    // first load is still unanswered.
    std::swap(feed.artists[0], feed.artists[1]);
    home.sourcesChanged();
    QCOMPARE(home.loadKey(), QStringLiteral("guest|2,1"));
    QCOMPARE(feed.catalog.queries().size(), 2 * searches);
}

void tst_HomeFeedController::historyFeedsContinueListening()
{
    Feed feed;
    HomeFeedController &home = *feed.controller;
    home.componentComplete();
    QSignalSpy loaded(&home, &HomeFeedController::loaded);
    QVERIFY(feed.catalog.answer(HomeFeedController::fallbackQuickPickQuery, songs("q", 3)));
    QVERIFY(feed.catalog.answer(HomeFeedController::newReleasesQuery, {}));
    QVERIFY(feed.catalog.answer(HomeFeedController::popularPlaylistsQuery, {}));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(titles(home.continueListeningModel()->tracks()), titles(songs("q", 3)));

    // Fourteen history songs replace the quick picks in continue listening at once, cut to twelve,
    // without waiting for a load.
    feed.history = songs("h", 14);
    home.sourcesChanged();
    QCOMPARE(home.continueListeningModel()->tracks(), feed.history.first(12));
    QCOMPARE(feed.catalog.queries().size(), 3); // the history is not part of the key
}

ZZ_TEST_MAIN(tst_HomeFeedController)
#include "tst_HomeFeedController.moc"

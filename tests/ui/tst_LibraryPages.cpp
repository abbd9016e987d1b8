/*
 * Tests the library page controllers. It covers count texts and their plural forms, the top list
 * taken from the front of the play history, and snapshot models owned by a page object. It also
 * covers the playlist detail controller, which reads and edits playlists through a PlaylistStore.
 * The playlist tests back the store with testRecords() and call activate(std::nullopt). They then
 * read the stored JSON under the "guest" record key, which shows that each edit has reached
 * storage. Each test calls setPlaylists before setPlaylistID and counts dismissRequested with a
 * QSignalSpy.
 */
#include "library/PlaylistStore.h"
#include "catalog/TrackListModel.h"
#include "platform/RecordFolder.h"
#include "ui/viewmodels/LibraryController.h"
#include "ui/viewmodels/PlaylistDetailController.h"

#include "TestMain.h"
#include "TestRecords.h"
#include "TestTracks.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

Track song(const QString &title)
{
    // The title goes into the URL, so tracks with different titles also have different URLs.
    return testTrack({.url = QUrl(QStringLiteral("https://media.test/%1.m4a").arg(title)), .title = title});
}

// Titles are the indexes as text: songs(3) gives "0", "1" and "2".
QList<Track> songs(int count)
{
    QList<Track> list;
    for (int i = 0; i < count; ++i)
        list.append(song(QString::number(i)));
    return list;
}

// Returns an empty list when the record is missing or its bytes do not parse as a playlist list.
QList<FennPlaylist> storedGuestPlaylists()
{
    const auto bytes = testRecords().read(PlaylistStore::recordPrefix + QStringLiteral("guest"));
    if (!bytes)
        return {};
    // Unparsable bytes give a null document, whose array() is empty; if listFromJson returns no
    // value, value_or turns that into an empty list.
    return FennPlaylist::listFromJson(QJsonDocument::fromJson(*bytes).array()).value_or(QList<FennPlaylist>());
}

} // namespace

class tst_LibraryPages : public QObject
{
    Q_OBJECT

private slots:
    void countTexts_data();
    void countTexts();
    void topListIsTheNewestFifty_data();
    void topListIsTheNewestFifty();
    void snapshotsAreCopiesOwnedByThePage();
    void playlistPageRemovesSongsAndStays();
    void playlistPageDeletesAndCloses();
    void missingPlaylistShowsThePlaceholder();
};

void tst_LibraryPages::countTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << QStringLiteral("0 canciones");
    // Only 1 takes the singular form; 0 uses the plural, like every other count.
    QTest::newRow("one, singular") << 1 << QStringLiteral("1 canción");
    QTest::newRow("many") << 1234 << QStringLiteral("1234 canciones");
}

void tst_LibraryPages::countTexts()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    // A default-constructed controller is enough, since the text depends only on the count.
    QCOMPARE(LibraryController().countText(count), text);
}

void tst_LibraryPages::topListIsTheNewestFifty_data()
{
    QTest::addColumn<int>("historyLength");
    QTest::addColumn<int>("topLength");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("short") << 3 << 3;
    QTest::newRow("exactly fifty") << 50 << 50;
    // Sixty entries are cut to the first fifty; fifty or fewer pass through whole.
    QTest::newRow("sixty") << 60 << 50;
}

void tst_LibraryPages::topListIsTheNewestFifty()
{
    QFETCH(int, historyLength);
    QFETCH(int, topLength);
    const QList<Track> history = songs(historyLength);
    // first(n) needs n no larger than the list size, which every data row keeps.
    QCOMPARE(LibraryController::topList(history), history.first(topLength));
}

void tst_LibraryPages::snapshotsAreCopiesOwnedByThePage()
{
    LibraryController library;
    TrackListModel history;
    history.setTracks(songs(60));
    // Both snapshots are created as children of this object, so destroying it destroys them.
    auto page = std::make_unique<QObject>();
    // QPointer becomes null once its object is deleted, which the end of the test relies on.
    QPointer<TrackListModel> top = library.topListSnapshot(&history, page.get());
    QPointer<TrackListModel> all = library.snapshot(&history, page.get());
    QCOMPARE(top->tracks(), history.tracks().first(50));
    QCOMPARE(all->tracks(), history.tracks());

    // Later plays do not reach a page that is already open.
    const QList<Track> before = top->tracks();
    // Refilling the source with two songs leaves both snapshots unchanged, which shows they hold
    // copies rather than following the source.
    history.setTracks(songs(2));
    QCOMPARE(top->tracks(), before);
    QCOMPARE(all->count(), 60);

    // A null source still yields a model, and that model is empty.
    QCOMPARE(library.snapshot(nullptr, page.get())->count(), 0);
    // Deleting the parent deletes every snapshot made under it.
    page.reset();
    QVERIFY(!top);
    QVERIFY(!all);
}

void tst_LibraryPages::playlistPageRemovesSongsAndStays()
{
    PlaylistStore store(testRecords());
    store.activate(std::nullopt);
    const Track first = song("uno");
    const Track second = song("dos");
    // The same entry twice (as an older record may hold it): removal takes every entry with its id.
    const FennPlaylist playlist{QUuid::createUuid(), QStringLiteral("Para correr"), {first, second, first}, 1.0};
    store.replaceAll({playlist});

    PlaylistDetailController page;
    page.setPlaylists(&store);
    page.setPlaylistID(playlist.id);
    QSignalSpy dismissed(&page, &PlaylistDetailController::dismissRequested);
    QCOMPARE(page.title(), QStringLiteral("Para correr"));
    QCOMPARE(page.trackModel()->tracks(), playlist.tracks);

    // Both copies of the first track go, and the stored record changes at once, not on some later
    // save.
    page.remove(first);
    QCOMPARE(page.trackModel()->tracks(), QList<Track>({second}));
    QCOMPARE(storedGuestPlaylists().first().tracks, QList<Track>({second}));

    // Emptying the playlist keeps it in the store, keeps its title and does not ask to close the
    // page.
    page.remove(second);
    QCOMPARE(page.trackModel()->count(), 0);
    QCOMPARE(page.title(), QStringLiteral("Para correr"));
    QCOMPARE(store.playlists().size(), 1);
    QCOMPARE(dismissed.count(), 0);
}

void tst_LibraryPages::playlistPageDeletesAndCloses()
{
    PlaylistStore store(testRecords());
    store.activate(std::nullopt);
    const FennPlaylist kept{QUuid::createUuid(), QStringLiteral("Queda"), {song("a")}, 1.0};
    const FennPlaylist gone{QUuid::createUuid(), QStringLiteral("Se va"), {song("b")}, 2.0};
    // The deleted playlist is stored first, so removing it must leave only the other one.
    store.replaceAll({gone, kept});

    PlaylistDetailController page;
    page.setPlaylists(&store);
    page.setPlaylistID(gone.id);
    QSignalSpy dismissed(&page, &PlaylistDetailController::dismissRequested);
    // Deleting removes the playlist from the store and from storage and emits dismissRequested
    // once. The page then shows missingTitle and an empty track list.
    page.deletePlaylist();
    QCOMPARE(dismissed.count(), 1);
    QCOMPARE(store.playlists(), QList<FennPlaylist>({kept}));
    QCOMPARE(storedGuestPlaylists(), QList<FennPlaylist>({kept}));
    QCOMPARE(page.title(), PlaylistDetailController::missingTitle);
    QCOMPARE(page.trackModel()->count(), 0);
}

void tst_LibraryPages::missingPlaylistShowsThePlaceholder()
{
    PlaylistStore store(testRecords());
    store.activate(std::nullopt);
    const FennPlaylist other{QUuid::createUuid(), QStringLiteral("Otra"), {song("a")}, 1.0};
    store.replaceAll({other});

    PlaylistDetailController page;
    page.setPlaylists(&store);
    // A fresh random id matches no playlist in the store.
    page.setPlaylistID(QUuid::createUuid());
    QCOMPARE(page.title(), QStringLiteral("Playlist"));
    QCOMPARE(page.trackModel()->count(), 0);

    // "Eliminar" then removes nothing and closes the page.
    QSignalSpy dismissed(&page, &PlaylistDetailController::dismissRequested);
    // Even with nothing to delete, the page still asks to close.
    page.deletePlaylist();
    QCOMPARE(dismissed.count(), 1);
    QCOMPARE(store.playlists(), QList<FennPlaylist>({other}));

    // The page follows the store: the playlist appearing later is shown.
    page.setPlaylistID(other.id);
    QCOMPARE(page.title(), QStringLiteral("Otra"));
    // Emptying the store puts the page back to its placeholder without another setPlaylistID, so
    // the page follows changes in the store.
    store.replaceAll({});
    QCOMPARE(page.title(), QStringLiteral("Playlist"));
}

ZZ_TEST_MAIN(tst_LibraryPages)
#include "tst_LibraryPages.moc"

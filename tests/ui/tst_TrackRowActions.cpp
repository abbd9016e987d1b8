/*
 * Tests TrackRowActions, which sits between a TrackListModel and a PlaylistStore for a row's menu.
 * It adds a song to a playlist by track id, reports whether any playlist exists, and builds the
 * remove text from a caller's template. Each test builds its own store from testRecords(),
 * activates it with std::nullopt, creates the playlists it needs and deletes them before
 * returning. Songs come from song(), and results are read back by title through playlistTitles().
 */
#include "library/PlaylistStore.h"
#include "catalog/TrackListModel.h"
#include "ui/viewmodels/TrackRowActions.h"

#include "TestMain.h"
#include "TestRecords.h"
#include "TestTracks.h"

#include <QSignalSpy>

namespace {

// The title is reused as the URL's v parameter and as cloudID, so different titles give songs that
// differ in those fields.
Track song(const QString &title)
{
    return testTrack({.url = QUrl(QStringLiteral("https://music.example/watch?v=") + title),
                      .title = title,
                      .album = QStringLiteral("YouTube Music"),
                      .cloudID = title});
}

// Titles of the tracks in the playlist with this id, in stored order. Empty when no playlist
// matches or it holds nothing.
QStringList playlistTitles(const PlaylistStore &store, const QUuid &playlistID)
{
    QStringList result;
    for (const FennPlaylist &playlist : store.playlists()) {
        if (playlist.id == playlistID) {
            for (const Track &track : playlist.tracks)
                result.append(track.title);
        }
    }
    return result;
}

} // namespace

class tst_TrackRowActions : public QObject
{
    Q_OBJECT

private slots:
    void addsASongToAPlaylistOnce();
    void actsOnTheSongNotTheRow_data();
    void actsOnTheSongNotTheRow();
    void offersPlaylistsOnceThereAreAny();
    void removeTextsAreTheCallers_data();
    void removeTextsAreTheCallers();
};

void tst_TrackRowActions::addsASongToAPlaylistOnce()
{
    PlaylistStore store(testRecords());
    store.activate(std::nullopt);
    // create() returns an optional, dereferenced on the assumption that it succeeds. The title
    // mixes "&" and accented letters.
    const QUuid playlist = *store.create(QStringLiteral("Favoritas & más"));
    TrackListModel tracks;
    const Track uno = song(QStringLiteral("uno"));
    tracks.setTracks({uno, song(QStringLiteral("dos"))});
    TrackRowActions actions;
    actions.setTracks(&tracks);
    actions.setPlaylists(&store);

    // The spy starts after setup, so only the adds below are counted.
    QSignalSpy changes(&store, &PlaylistStore::playlistsChanged);
    actions.addToPlaylist(uno.id, playlist);
    QCOMPARE(playlistTitles(store, playlist), QStringList{QStringLiteral("uno")});
    QCOMPARE(changes.size(), 1);
    // A second add of the same song leaves one copy and emits nothing.
    actions.addToPlaylist(uno.id, playlist);
    QCOMPARE(playlistTitles(store, playlist), QStringList{QStringLiteral("uno")});
    QCOMPARE(changes.size(), 1);
    // Unknown playlist: nothing.
    actions.addToPlaylist(uno.id, QUuid::createUuid());
    // An id not in the store changes nothing and emits no signal.
    QCOMPARE(changes.size(), 1);
    store.deletePlaylist(playlist);
}

void tst_TrackRowActions::actsOnTheSongNotTheRow_data()
{
    QTest::addColumn<QStringList>("after"); // the list when the menu item is chosen, by title
    QTest::addColumn<QStringList>("added");

    // Each row reorders the list before the add. The song chosen is always "b", so "b" must land
    // in the playlist wherever it now stands, or not at all once it is gone.
    QTest::newRow("unchanged") << QStringList{"a", "b", "c"} << QStringList{"b"};
    QTest::newRow("a row inserted above") << QStringList{"x", "a", "b", "c"} << QStringList{"b"};
    QTest::newRow("the row above removed") << QStringList{"b", "c"} << QStringList{"b"};
    QTest::newRow("reordered") << QStringList{"c", "a", "b"} << QStringList{"b"};
    QTest::newRow("the song left the list") << QStringList{"a", "c"} << QStringList();
}

void tst_TrackRowActions::actsOnTheSongNotTheRow()
{
    QFETCH(QStringList, after);
    QFETCH(QStringList, added);

    QHash<QString, Track> songs;
    for (const char *title : {"a", "b", "c", "x"})
        songs.insert(QString::fromLatin1(title), song(QString::fromLatin1(title)));
    PlaylistStore store(testRecords());
    store.activate(std::nullopt);
    const QUuid playlist = *store.create(QStringLiteral("Lista"));
    TrackListModel tracks;
    tracks.setTracks({songs["a"], songs["b"], songs["c"]});
    TrackRowActions actions;
    actions.setTracks(&tracks);
    actions.setPlaylists(&store);

    // The menu opened on row 1 ("b"); the list changes before the item is chosen.
    const QUuid chosen = tracks.at(1).id;
    // The new list is built from the same Track values, so the ids match the ones the menu saw.
    QList<Track> changed;
    for (const QString &title : after)
        changed.append(songs[title]);
    tracks.setTracks(changed);
    // The id was taken before the list changed, so this passes only if the add finds the song by
    // id in the current list, not by its old row.
    actions.addToPlaylist(chosen, playlist);

    QCOMPARE(playlistTitles(store, playlist), added);
    store.deletePlaylist(playlist);
}

void tst_TrackRowActions::offersPlaylistsOnceThereAreAny()
{
    PlaylistStore store(testRecords());
    store.activate(std::nullopt);
    TrackRowActions actions;
    // With no store attached there are no playlists.
    QVERIFY(!actions.hasPlaylists());
    actions.setPlaylists(&store);
    // An attached but empty store still gives false.
    QVERIFY(!actions.hasPlaylists());

    QSignalSpy changes(&actions, &TrackRowActions::hasPlaylistsChanged);
    const QUuid playlist = *store.create(QStringLiteral("Primera"));
    QVERIFY(actions.hasPlaylists());
    // At least one hasPlaylistsChanged once the first playlist appears.
    QVERIFY(!changes.isEmpty());
    store.deletePlaylist(playlist);
    // It drops back to false when the last playlist is deleted.
    QVERIFY(!actions.hasPlaylists());
}

void tst_TrackRowActions::removeTextsAreTheCallers_data()
{
    QTest::addColumn<QString>("nameTemplate");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");

    QTest::newRow("downloads") << QStringLiteral("Eliminar %1 de Descargas") << QStringLiteral("Hola")
                               << QStringLiteral("Eliminar Hola de Descargas");
    QTest::newRow("playlist") << QStringLiteral("Quitar %1 de la playlist") << QStringLiteral("Hola")
                              << QStringLiteral("Quitar Hola de la playlist");
    // The title goes in literally: its own "%1", "%2" and "%" are not substituted again, and "&"
    // and "<b>" are not escaped.
    QTest::newRow("markers in the title stay") << QStringLiteral("Quitar %1 de la playlist")
                                               << QStringLiteral("100% %1 %2 & <b>")
                                               << QStringLiteral("Quitar 100% %1 %2 & <b> de la playlist");
}

void tst_TrackRowActions::removeTextsAreTheCallers()
{
    QFETCH(QString, nameTemplate);
    QFETCH(QString, title);
    QFETCH(QString, name);

    TrackRowActions actions;
    actions.setRemoveNameTemplate(nameTemplate);
    // Only the template set here decides the text; TrackRowActions adds no wording of its own.
    QCOMPARE(actions.removeName(title), name);
}

ZZ_TEST_MAIN(tst_TrackRowActions)
#include "tst_TrackRowActions.moc"

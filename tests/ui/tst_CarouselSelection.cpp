/*
 * Tests that CarouselSelection, watching a TrackListModel, puts the current card back on the first
 * song whenever it appears or the list's content changes, and keeps the user's card when the same
 * list is set again. It reports index -1 and a null ID while the list is empty. Each test fills a
 * model from songs() and attaches it with setTracks. It then drives select() and appear(), or
 * replaces the model's tracks, and reads currentIndex and selectedID.
 */
#include "catalog/TrackListModel.h"
#include "ui/viewmodels/CarouselSelection.h"

#include "TestMain.h"
#include "TestTracks.h"

#include <QSignalSpy>

namespace {

// Builds `count` tracks whose URLs and titles are numbered from 0, so two calls give songs with
// the same addresses; the tests still treat a second call as a new search.
QList<Track> songs(int count)
{
    QList<Track> result;
    for (int i = 0; i < count; ++i)
        result.append(testTrack({.url = QUrl(QStringLiteral("https://music.example/%1").arg(i)),
                                 .title = QStringLiteral("Canción %1").arg(i),
                                 .album = QStringLiteral("YouTube Music")}));
    return result;
}

} // namespace

class tst_CarouselSelection : public QObject
{
    Q_OBJECT

private slots:
    void firstCardOnEveryAppearance();
    void firstCardWhenTheListChanges_data();
    void firstCardWhenTheListChanges();
    void theSameListKeepsTheUsersCard();
    void emptyListSelectsNothing();
};

void tst_CarouselSelection::firstCardOnEveryAppearance()
{
    TrackListModel tracks;
    const QList<Track> five = songs(5);
    tracks.setTracks(five);
    CarouselSelection selection;
    selection.setTracks(&tracks);
    QCOMPARE(selection.currentIndex(), 0);
    QCOMPARE(selection.selectedID(), five.at(0).id);

    selection.select(3);
    QCOMPARE(selection.currentIndex(), 3);
    QCOMPARE(selection.selectedID(), five.at(3).id);
    // Five songs have indices 0 to 4, so 5 is out of range and the card stays at 3.
    selection.select(5);
    QCOMPARE(selection.currentIndex(), 3);

    // Appearing again returns to the first card even though the list did not change.
    selection.appear();
    QCOMPARE(selection.currentIndex(), 0);
    QCOMPARE(selection.selectedID(), five.at(0).id);
}

void tst_CarouselSelection::firstCardWhenTheListChanges_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a new search: all new songs") << 0;
    QTest::newRow("a song added in front") << 1;
    QTest::newRow("the selected song removed") << 2;
    QTest::newRow("reordered") << 3;
}

void tst_CarouselSelection::firstCardWhenTheListChanges()
{
    QFETCH(int, kind);

    const QList<Track> five = songs(5);
    TrackListModel tracks;
    tracks.setTracks(five);
    CarouselSelection selection;
    selection.setTracks(&tracks);
    // Moves off the first card so that a reset to 0 can be seen.
    selection.select(2);

    QList<Track> next;
    switch (kind) {
    case 0:
        next = songs(5);
        break;
    case 1:
        // One freshly built song goes in front, which shifts the selected song from index 2 to 3.
        next = songs(1) + five;
        break;
    case 2:
        next = five;
        // Drops exactly the selected song.
        next.removeAt(2);
        break;
    default:
        // The same five songs in reverse order.
        next = {five.at(4), five.at(3), five.at(2), five.at(1), five.at(0)};
    }
    // The spy starts after select(2), so it sees only what setTracks causes; the move from 2 to 0
    // must emit at least once.
    QSignalSpy changes(&selection, &CarouselSelection::currentIndexChanged);
    tracks.setTracks(next);
    QCOMPARE(selection.currentIndex(), 0);
    QCOMPARE(selection.selectedID(), next.at(0).id);
    QVERIFY(!changes.isEmpty());
}

void tst_CarouselSelection::theSameListKeepsTheUsersCard()
{
    const QList<Track> five = songs(5);
    TrackListModel tracks;
    tracks.setTracks(five);
    CarouselSelection selection;
    selection.setTracks(&tracks);
    selection.select(4);
    // Setting an identical list again is not a change, so the user's card 4 survives.
    tracks.setTracks(five);
    QCOMPARE(selection.currentIndex(), 4);
}

void tst_CarouselSelection::emptyListSelectsNothing()
{
    TrackListModel tracks;
    CarouselSelection selection;
    selection.setTracks(&tracks);
    QCOMPARE(selection.currentIndex(), -1);
    QVERIFY(selection.selectedID().isNull());
    // With no songs there is nothing to select, and the index stays -1.
    selection.select(0);
    QCOMPARE(selection.currentIndex(), -1);

    // Going from empty to one song selects its card without any call to select().
    tracks.setTracks(songs(1));
    QCOMPARE(selection.currentIndex(), 0);
    tracks.setTracks({});
    QCOMPARE(selection.currentIndex(), -1);
    QVERIFY(selection.selectedID().isNull());
}

ZZ_TEST_MAIN(tst_CarouselSelection)
#include "tst_CarouselSelection.moc"

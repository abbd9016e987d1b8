/*
 * Tests the static queue helpers of PlaybackQueue on plain lists of tracks: finding a track's
 * place, stepping next or previous with wrap-around and shuffle, choosing what to resolve ahead,
 * what to do when a song ends, and whether a track needs its stream resolved. Shuffle gets its
 * randomness through a callable that takes a bound. The data rows script the draws and record
 * every bound asked for, so each shuffled step is checked exactly. Tracks are built by song(),
 * which needs no player or engine.
 */
#include "playback/PlaybackQueue.h"

#include "TestTracks.h"

#include <QRandomGenerator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Registers the optional identifier as a metatype so it can serve as a QTest data column in
// catalogVideo_data and resolvesStream_data.
Q_DECLARE_METATYPE(std::optional<QString>)

// The queue arithmetic alone: no player, no event loop, no engine.

namespace {

// Each song gets a file URL under /music named after it, its name as title, and an optional cloud
// identifier.
Track song(const QString &name, std::optional<QString> cloudID = std::nullopt)
{
    return testTrack({.url = QUrl(QStringLiteral("file:///music/") + name), .title = name, .cloudID = std::move(cloudID)});
}

// Names and identifiers differ by index, so no two entries of the list compare equal and position
// lookups are unambiguous.
QList<Track> songs(int count)
{
    QList<Track> list;
    for (int i = 0; i < count; ++i)
        list.append(song(QStringLiteral("s%1").arg(i), QStringLiteral("video%1xxxx").arg(i)));
    return list;
}

} // namespace

class tst_PlaybackQueue : public QObject
{
    Q_OBJECT

private slots:
    void positionIsTheFirstEqualEntry();
    void move_data();
    void move();
    void shuffleDrawsEveryOtherIndex();
    void prefetch_data();
    void prefetch();
    void endOfItem_data();
    void endOfItem();
    void catalogVideo_data();
    void catalogVideo();
    void resolvesStream_data();
    void resolvesStream();
    void downloadedNextSongIsNotPrefetched();

private:
    QTemporaryDir m_dir;
};

void tst_PlaybackQueue::positionIsTheFirstEqualEntry()
{
    const QList<Track> list = songs(3);
    QCOMPARE(PlaybackQueue::position(list, list.at(1)), std::optional<qsizetype>(1));
    // The same song twice: the first entry counts.
    QCOMPARE(PlaybackQueue::position({list.at(0), list.at(2), list.at(2)}, list.at(2)), std::optional<qsizetype>(1));
    // No current track, or an empty list, has no position at all.
    QCOMPARE(PlaybackQueue::position(list, std::nullopt), std::nullopt);
    QCOMPARE(PlaybackQueue::position({}, list.at(0)), std::nullopt);
    // Equal means every field: the same video under another id is another song.
    Track copy = list.at(1);
    copy.id = QUuid::createUuid();
    QCOMPARE(PlaybackQueue::position(list, copy), std::nullopt);
}

void tst_PlaybackQueue::move_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current"); // -1: no song; -2: a song not in the queue
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QList<quint32>>("draws");
    QTest::addColumn<int>("expected"); // -1: nothing
    // The bounds the random callable was asked for, in order; an empty list means the step drew
    // nothing.
    QTest::addColumn<QList<quint32>>("bounds");

    const QList<quint32> none;
    QTest::newRow("next") << 3 << 1 << 1 << false << none << 2 << none;
    QTest::newRow("previous") << 3 << 1 << -1 << false << none << 0 << none;
    QTest::newRow("next from the last wraps to the first") << 3 << 2 << 1 << false << none << 0 << none;
    QTest::newRow("previous from the first wraps to the last") << 3 << 0 << -1 << false << none << 2 << none;
    QTest::newRow("one song, next starts it again") << 1 << 0 << 1 << false << none << 0 << none;
    QTest::newRow("one song, previous starts it again") << 1 << 0 << -1 << false << none << 0 << none;
    // With two songs the only other index is 1, so the bound is 1. The unscripted draw 0 lands on
    // index 1 in both directions.
    QTest::newRow("shuffle of two, next") << 2 << 0 << 1 << true << none << 1 << QList<quint32>{1};
    QTest::newRow("shuffle of two, previous") << 2 << 0 << -1 << true << none << 1 << QList<quint32>{1};
    // A single song has no other index to draw from, so no draw is made and it starts again.
    QTest::newRow("shuffle of one starts it again") << 1 << 0 << 1 << true << none << 0 << none;
    // From 0 in a queue of four the bound is 3. The out-of-range draw 99 is expected to end on
    // index 3, the last index other than the current one.
    QTest::newRow("shuffle, a source out of range") << 4 << 0 << 1 << true << QList<quint32>{99} << 3
                                                   << QList<quint32>{3};
    QTest::newRow("no song") << 3 << -1 << 1 << false << none << -1 << none;
    // An empty queue returns nothing without drawing, even with shuffle on.
    QTest::newRow("empty queue") << 0 << -2 << 1 << true << none << -1 << none;
    QTest::newRow("song not in the queue") << 3 << -2 << 1 << true << none << -1 << none;
    // From index 2 of five the bound is 4. Draws 0 and 1 map to indices 0 and 1, while draws 2 and
    // 3 skip the current index and map to 3 and 4. Under shuffle, previous gives the same mapping
    // as next.
    for (quint32 draw = 0; draw < 4; ++draw) {
        const int index = draw < 2 ? int(draw) : int(draw) + 1;
        QTest::addRow("shuffle of five from 2, draw %u, next", draw)
            << 5 << 2 << 1 << true << QList<quint32>{draw} << index << QList<quint32>{4};
        QTest::addRow("shuffle of five from 2, draw %u, previous", draw)
            << 5 << 2 << -1 << true << QList<quint32>{draw} << index << QList<quint32>{4};
    }
}

void tst_PlaybackQueue::move()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(int, step);
    QFETCH(bool, shuffle);
    QFETCH(QList<quint32>, draws);
    QFETCH(int, expected);
    QFETCH(QList<quint32>, bounds);

    const QList<Track> list = songs(count);
    std::optional<Track> track;
    if (current >= 0)
        track = list.at(current);
    else if (current == -2)
        track = song(QStringLiteral("elsewhere"));
    QList<quint32> asked;
    // Records each bound it is asked for and returns the next scripted draw, or 0 once the draws
    // run out.
    const auto random = [&](quint32 bound) {
        asked.append(bound);
        return draws.isEmpty() ? 0u : draws.takeFirst();
    };
    const std::optional<qsizetype> target = PlaybackQueue::move(list, track, step, shuffle, random);
    QCOMPARE(target, expected < 0 ? std::nullopt : std::optional<qsizetype>(expected));
    QCOMPARE(asked, bounds);
}

void tst_PlaybackQueue::shuffleDrawsEveryOtherIndex()
{
    // With the system's generator: never the current index, and every other one turns up.
    const QList<Track> list = songs(5);
    QSet<qsizetype> seen;
    // There are four candidates, so the chance that any one of them never turns up in 400 draws is
    // about 4·(3/4)^400, too small to cause a spurious failure.
    for (int i = 0; i < 400; ++i) {
        const auto random = [](quint32 bound) { return QRandomGenerator::global()->bounded(bound); };
        const std::optional<qsizetype> target = PlaybackQueue::move(list, list.at(2), 1, true, random);
        QVERIFY(target);
        QVERIFY(*target != 2);
        seen.insert(*target);
    }
    QCOMPARE(seen, (QSet<qsizetype>{0, 1, 3, 4}));
}

void tst_PlaybackQueue::prefetch_data()
{
    QTest::addColumn<QList<Track>>("queue");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("expected"); // empty: none

    // The identifiers here have eleven characters; shortID and longID have ten and twelve, to test
    // the length rule.
    const Track a = song("a", QStringLiteral("aaaaaaaaaaa"));
    const Track b = song("b", QStringLiteral("bbbbbbbbbbb"));
    const Track c = song("c", QStringLiteral("ccccccccccc"));
    const Track sameVideo = song("a2", QStringLiteral("aaaaaaaaaaa"));
    const Track local = song("local");
    const Track shortID = song("short", QStringLiteral("bbbbbbbbbb"));
    const Track longID = song("long", QStringLiteral("bbbbbbbbbbbb"));

    QTest::newRow("the next one") << QList<Track>{a, b, c} << 0 << "bbbbbbbbbbb";
    QTest::newRow("from the last, the first") << QList<Track>{a, b, c} << 2 << "aaaaaaaaaaa";
    QTest::newRow("a queue of one") << QList<Track>{a} << 0 << "";
    // The next entry shares the current one's identifier, so there is nothing new to resolve
    // ahead.
    QTest::newRow("the next one is the same video") << QList<Track>{a, sameVideo} << 0 << "";
    QTest::newRow("the next one has no video") << QList<Track>{a, local} << 0 << "";
    QTest::newRow("10 characters") << QList<Track>{a, shortID} << 0 << "";
    QTest::newRow("12 characters") << QList<Track>{a, longID} << 0 << "";
    // The current song need not be a video itself for the next one to be prefetched.
    QTest::newRow("a local song before a video") << QList<Track>{local, b} << 0 << "bbbbbbbbbbb";
    QTest::newRow("the song is not in the queue") << QList<Track>{b, c} << -1 << "";
}

void tst_PlaybackQueue::prefetch()
{
    QFETCH(QList<Track>, queue);
    QFETCH(int, current);
    QFETCH(QString, expected);

    // A current index of -1 stands for song("x"), which is in no queue of these rows.
    const std::optional<Track> track = current >= 0 ? std::optional(queue.at(current)) : std::optional(song("x"));
    const std::optional<QString> video = PlaybackQueue::prefetchVideo(queue, track);
    QCOMPARE(video, expected.isEmpty() ? std::nullopt : std::optional(expected));
    // Without a current track, no row prefetches anything.
    QCOMPARE(PlaybackQueue::prefetchVideo(queue, std::nullopt), std::nullopt);
}

void tst_PlaybackQueue::endOfItem_data()
{
    QTest::addColumn<int>("repeatMode");
    QTest::addColumn<bool>("again");
    // Only repeat mode 2 replays the song; 0, 1 and 3 all move to the next one.
    QTest::newRow("0: next") << 0 << false;
    QTest::newRow("1: next") << 1 << false;
    QTest::newRow("2: the same song") << 2 << true;
    QTest::newRow("3: next") << 3 << false;
}

void tst_PlaybackQueue::endOfItem()
{
    QFETCH(int, repeatMode);
    QFETCH(bool, again);
    QCOMPARE(PlaybackQueue::endOfItem(repeatMode),
             again ? PlaybackQueue::EndAction::RepeatSong : PlaybackQueue::EndAction::Next);
}

void tst_PlaybackQueue::catalogVideo_data()
{
    QTest::addColumn<std::optional<QString>>("cloudID");
    QTest::addColumn<bool>("video");
    // Only an identifier of exactly eleven characters counts as a catalog video; ten, twelve or
    // none do not.
    QTest::newRow("11") << std::optional<QString>("abcdefghijk") << true;
    QTest::newRow("10") << std::optional<QString>("abcdefghij") << false;
    QTest::newRow("12") << std::optional<QString>("abcdefghijkl") << false;
    QTest::newRow("none") << std::optional<QString>() << false;
}

void tst_PlaybackQueue::catalogVideo()
{
    QFETCH(std::optional<QString>, cloudID);
    QFETCH(bool, video);
    QCOMPARE(PlaybackQueue::isCatalogVideo(cloudID), video);
}

void tst_PlaybackQueue::resolvesStream_data()
{
    QTest::addColumn<QString>("address"); // "FILE": a file that exists; "DIR": a folder
    QTest::addColumn<std::optional<QString>>("cloudID");
    QTest::addColumn<bool>("resolves");

    const std::optional<QString> video(QStringLiteral("abcdefghijk"));
    // A track with a video identifier whose file exists plays from that file. A missing file, a
    // folder in its place, or a web address all need resolving.
    QTest::newRow("downloaded, file there") << "FILE" << video << false;
    QTest::newRow("downloaded, file gone") << "file:///nowhere/abcdefghijk.webm" << video << true;
    QTest::newRow("downloaded, a folder in its place") << "DIR" << video << true;
    QTest::newRow("catalog page") << "https://music.example/watch?v=abcdefghijk" << video << true;
    // Without an eleven-character identifier nothing is resolved, whether the file exists or not.
    QTest::newRow("local file, 10-character identifier") << "FILE" << std::optional<QString>("abcdefghij") << false;
    QTest::newRow("missing file, 10-character identifier") << "file:///nowhere/x.wav"
                                                           << std::optional<QString>("abcdefghij") << false;
    QTest::newRow("local file, no identifier") << "FILE" << std::optional<QString>() << false;
}

void tst_PlaybackQueue::resolvesStream()
{
    QFETCH(QString, address);
    QFETCH(std::optional<QString>, cloudID);
    QFETCH(bool, resolves);

    QVERIFY(m_dir.isValid());
    QUrl url(address);
    // Creates an empty file named after the eleven-character identifier in the temporary folder,
    // so "FILE" rows point at a file that really exists.
    if (address == QLatin1String("FILE")) {
        QFile file(m_dir.filePath(QStringLiteral("abcdefghijk.webm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        url = QUrl::fromLocalFile(file.fileName());
    } else if (address == QLatin1String("DIR")) {
        // The folder itself stands where a file would, which resolvesStream must not accept as a
        // downloaded file.
        url = QUrl::fromLocalFile(m_dir.path());
    }
    Track track = song(QStringLiteral("d"), cloudID);
    track.url = url;
    QCOMPARE(PlaybackQueue::resolvesStream(track), resolves);
}

// A downloaded song next in the queue plays from its file: nothing to resolve ahead.
void tst_PlaybackQueue::downloadedNextSongIsNotPrefetched()
{
    QVERIFY(m_dir.isValid());
    // The file carries the second song's identifier, but it only matters once that song's URL
    // points at it.
    QFile file(m_dir.filePath(QStringLiteral("videoBxxxxx.webm")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QList<Track> queue{song("a", QStringLiteral("videoAxxxxx")), song("b", QStringLiteral("videoBxxxxx")),
                       song("c", QStringLiteral("videoCxxxxx"))};
    // While b still has its /music address, which does not exist, its eleven-character identifier
    // is prefetched.
    QCOMPARE(PlaybackQueue::prefetchVideo(queue, queue.at(0)), std::optional<QString>("videoBxxxxx"));
    // Pointing b at the existing file makes it a downloaded song, so from a there is nothing to
    // resolve ahead.
    queue[1].url = QUrl::fromLocalFile(file.fileName());
    QCOMPARE(PlaybackQueue::prefetchVideo(queue, queue.at(0)), std::nullopt);
    // Stepping from b, the next song c still has no file and is prefetched.
    QCOMPARE(PlaybackQueue::prefetchVideo(queue, queue.at(1)), std::optional<QString>("videoCxxxxx"));
}

// Runs without an application object, since these helpers need no event loop.
QTEST_APPLESS_MAIN(tst_PlaybackQueue)
#include "tst_PlaybackQueue.moc"

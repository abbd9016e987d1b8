/*
 * Tests FullPlayerModel against FakeStores, a bundle of plain fields that the model reads through
 * the lambdas of its Sources and whose command lambdas record each call. Each test fills the
 * fields, builds the model from stores.sources(), reads the model's values, and, when it changes
 * the fields afterwards, calls refresh() before reading again. QSignalSpy counts
 * trackStateChanged, timeChanged and repeatChanged to show which refreshes announce something.
 * Commands such as seekByUser, downloadTapped, the sleep timer and playQueueEntry are judged only
 * by what the fakes recorded.
 */
#include "ui/viewmodels/FullPlayerModel.h"
#include "playback/MusicPlayer.h"

#include "TestMain.h"
#include "TestTracks.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The artist is "Artista " plus the title, so song("Actual", …) gives "Artista Actual", the line
// trackFlags and artistLine expect; the URL is built from the title as well.
Track song(const QString &title, std::optional<QString> cloudID)
{
    return testTrack({.url = QUrl(QStringLiteral("https://media.test/%1.m4a").arg(title)),
                      .title = title,
                      .artist = QStringLiteral("Artista ") + title,
                      .cloudID = std::move(cloudID)});
}

// The player, downloads and favourites as plain state; every command is recorded.
struct FakeStores
{
    // Read fresh by the getters on every call, so a test can change these after the model is built
    // and see the change once refresh() runs.
    std::optional<Track> track;
    double position = 0;
    double duration = 0;
    QString playbackError;
    int repeatMode = 0;
    QList<Track> queue;
    QList<Track> downloaded;
    QStringList downloading;
    QSet<QString> favoriteIDs;

    // The recorded commands, each list in call order, checked whole by QCOMPARE.
    QList<double> seeks;
    QList<std::optional<int>> sleepTimers;
    QList<Track> started;
    QList<Track> removed;
    QList<std::pair<Track, QList<Track>>> played;

    // Every lambda captures this, so the FakeStores must outlive the model built from its Sources.
    // Getters return the field as it is at the call; setRepeatMode stores the mode so the next
    // read returns it, while the other commands only append to their lists.
    FullPlayerModel::Sources sources()
    {
        FullPlayerModel::Sources s;
        s.track = [this] { return track; };
        s.position = [this] { return position; };
        s.playbackError = [this] { return playbackError; };
        s.duration = [this] { return duration; };
        s.repeatMode = [this] { return repeatMode; };
        s.setRepeatMode = [this](int mode) { repeatMode = mode; };
        s.seek = [this](double seconds) { seeks.append(seconds); };
        s.queue = [this] { return queue; };
        s.play = [this](const Track &t, const QList<Track> &q) { played.append({t, q}); };
        s.setSleepTimer = [this](std::optional<int> minutes) { sleepTimers.append(minutes); };
        s.downloadedTracks = [this] { return downloaded; };
        s.downloading = [this] { return downloading; };
        s.startDownload = [this](const Track &t) { started.append(t); };
        s.removeDownload = [this](const Track &t) { removed.append(t); };
        s.favoriteIDs = [this] { return favoriteIDs; };
        return s;
    }
};

} // namespace

class tst_FullPlayerModel : public QObject
{
    Q_OBJECT

private slots:
    void time_data();
    void time();
    void trackFlags_data();
    void trackFlags();
    void artistLine_data();
    void artistLine();
    void timeValues_data();
    void timeValues();
    void positionReportsNeverSeek();
    void repeatCycles();
    void downloadTap_data();
    void downloadTap();
    void sleepTimerChoices();
    void sleepAlertButtons();
    void playQueueEntry();
};

// Whole minutes and seconds with the fraction dropped: 3725 = 62 × 60 + 5 gives "62:05", and
// 599.99 truncates to 599 = 9 × 60 + 59, "9:59". Negative, NaN and infinite seconds all give
// "0:00".
void tst_FullPlayerModel::time_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << "0:00";
    QTest::newRow("just under a minute") << 59.9 << "0:59";
    QTest::newRow("one minute") << 60.0 << "1:00";
    QTest::newRow("over an hour stays minutes") << 3725.0 << "62:05";
    QTest::newRow("fraction truncated") << 599.99 << "9:59";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0:00";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << "0:00";
    QTest::newRow("negative") << -5.0 << "0:00";
    QTest::newRow("small negative") << -0.5 << "0:00";
    // Clamped to the largest int of seconds: 2147483647 = 35791394 × 60 + 7.
    QTest::newRow("huge") << 1e20 << "35791394:07";
}

void tst_FullPlayerModel::time()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(FullPlayerModel::time(seconds), text);
}

void tst_FullPlayerModel::trackFlags_data()
{
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<bool>("hasCloudID");
    QTest::addColumn<bool>("inDownloads");
    QTest::addColumn<bool>("inDownloading");
    QTest::addColumn<bool>("inFavorites");
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QString>("downloadSymbol");
    QTest::addColumn<QString>("downloadName");

    const QString arrow = QStringLiteral("arrow.down.to.line");
    const QString check = QStringLiteral("checkmark.circle.fill");
    // With no current track every flag is false, although the stores hold a downloaded copy of the
    // song.
    QTest::newRow("no track") << false << false << true << true << true << false << false << false << arrow
                              << "Descargar canción";
    // Downloads and favourites hold entries without a cloudID too: they must not match a song without one.
    QTest::newRow("no cloudID") << true << false << true << true << true << false << false << false << arrow
                                << "Descargar canción";
    QTest::newRow("plain") << true << true << false << false << false << false << false << false << arrow
                           << "Descargar canción";
    QTest::newRow("downloaded") << true << true << true << false << false << true << false << false << check
                                << "Eliminar descarga";
    QTest::newRow("downloading") << true << true << false << true << false << false << true << false << arrow
                                 << "Descargando canción";
    QTest::newRow("favourite") << true << true << false << false << true << false << false << true << arrow
                               << "Descargar canción";
}

void tst_FullPlayerModel::trackFlags()
{
    QFETCH(bool, hasTrack);
    QFETCH(bool, hasCloudID);
    QFETCH(bool, inDownloads);
    QFETCH(bool, inDownloading);
    QFETCH(bool, inFavorites);

    FakeStores stores;
    // The current song's id differs from the other songs' ids, and only cloudIDs are matched.
    const Track current = song(QStringLiteral("Actual"), hasCloudID ? std::optional<QString>(QStringLiteral("abcdefghijk"))
                                                                   : std::nullopt);
    // Other songs are always there, so that only the current song's id can make a flag true.
    stores.downloaded = {song(QStringLiteral("Otra"), QStringLiteral("zzzzzzzzzzz")), song(QStringLiteral("Local"), std::nullopt)};
    stores.downloading = {QStringLiteral("yyyyyyyyyyy")};
    stores.favoriteIDs = {QStringLiteral("xxxxxxxxxxx")};
    if (inDownloads) {
        // The copy differs from the current song in id and URL, so only its cloudID ties it to the
        // song; in the "no cloudID" row it has none and must still not count as downloaded.
        Track copy = current;
        copy.id = QUuid::createUuid();
        copy.url = QUrl::fromLocalFile(QStringLiteral("/tmp/a.m4a"));
        stores.downloaded.append(copy);
    }
    // Downloading and favourites are kept as cloudIDs, so a song without one cannot be entered.
    if (inDownloading && current.cloudID)
        stores.downloading.append(*current.cloudID);
    if (inFavorites && current.cloudID)
        stores.favoriteIDs.insert(*current.cloudID);
    if (hasTrack)
        stores.track = current;

    FullPlayerModel model(stores.sources());
    QTEST(model.isDownloaded(), "downloaded");
    QTEST(model.isDownloading(), "downloading");
    QTEST(model.isFavorite(), "favorite");
    QTEST(model.downloadSymbol(), "downloadSymbol");
    QTEST(model.downloadAccessibleName(), "downloadName");
    // A favourite needs both a song and a cloudID; the download flags are checked against the data
    // rows above.
    QCOMPARE(model.canFavorite(), hasTrack && hasCloudID);
    QCOMPARE(model.favoriteSymbol(), model.isFavorite() ? QStringLiteral("heart.fill") : QStringLiteral("heart"));
    QCOMPARE(model.hasTrack(), hasTrack);
    QCOMPARE(model.title(), hasTrack ? QStringLiteral("Actual") : QStringLiteral("Nada en reproducción"));
    QCOMPARE(model.artist(), hasTrack ? QStringLiteral("Artista Actual") : QString());

    // The flags follow the stores: the favourite removed again, the download finished.
    if (hasTrack && hasCloudID && (inFavorites || inDownloading)) {
        // Two stores change at once, yet the one refresh below must announce it a single time.
        QSignalSpy changed(&model, &FullPlayerModel::trackStateChanged);
        stores.favoriteIDs.clear();
        stores.downloading.clear();
        model.refresh();
        QVERIFY(!model.isFavorite());
        QVERIFY(!model.isDownloading());
        QCOMPARE(changed.count(), 1);
    }
}

void tst_FullPlayerModel::artistLine_data()
{
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("line");

    QTest::newRow("playing") << true << QString() << QStringLiteral("Artista Actual");
    QTest::newRow("failed") << true << MusicPlayer::failureText << MusicPlayer::failureText;
    // stop() keeps the message, but there is no song to speak of.
    QTest::newRow("stopped after a failure") << false << MusicPlayer::failureText << QString();
}

void tst_FullPlayerModel::artistLine()
{
    QFETCH(bool, hasTrack);
    QFETCH(QString, error);

    FakeStores stores;
    if (hasTrack)
        stores.track = song(QStringLiteral("Actual"), QStringLiteral("abcdefghijk"));
    stores.playbackError = error;
    FullPlayerModel model(stores.sources());
    QTEST(model.artist(), "line");
    // The error replaces the artist only while a song is current; after stop() the message stays
    // in the store but is not shown.
    QCOMPARE(model.artistIsError(), hasTrack && !error.isEmpty());

    // The next song clears the message, and the artist is back.
    QSignalSpy changed(&model, &FullPlayerModel::trackStateChanged);
    stores.playbackError.clear();
    model.refresh();
    QCOMPARE(model.artist(), hasTrack ? QStringLiteral("Artista Actual") : QString());
    QVERIFY(!model.artistIsError());
    // Only the failed row changes what is shown, so only it emits; with no track, clearing the
    // message changes nothing visible.
    QCOMPARE(changed.count(), hasTrack && !error.isEmpty() ? 1 : 0);
}

void tst_FullPlayerModel::timeValues_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("total");

    // Progress is position over duration when the duration is known: 30 / 120 = 0.25. With a
    // duration of 0 or NaN, progress is 0 and the slider's maximum falls back to 1.
    QTest::newRow("nothing known") << 0.0 << 0.0 << 0.0 << 1.0 << "0:00" << "0:00";
    // 0.25 / 0.5 = 0.5, while the maximum stays 1.0 rather than 0.5.
    QTest::newRow("half a second long") << 0.25 << 0.5 << 0.5 << 1.0 << "0:00" << "0:00";
    QTest::newRow("duration unknown while playing") << 12.0 << 0.0 << 0.0 << 1.0 << "0:12" << "0:00";
    QTest::newRow("quarter") << 30.0 << 120.0 << 0.25 << 120.0 << "0:30" << "2:00";
    // Not clamped: 130 / 120 ≈ 1.083, with the elapsed text still showing 2:10.
    QTest::newRow("past the end") << 130.0 << 120.0 << 130.0 / 120.0 << 120.0 << "2:10" << "2:00";
    QTest::newRow("duration not a number") << 5.0 << std::numeric_limits<double>::quiet_NaN() << 0.0 << 1.0 << "0:05"
                                           << "0:00";
}

void tst_FullPlayerModel::timeValues()
{
    QFETCH(double, position);
    QFETCH(double, duration);

    FakeStores stores;
    stores.track = song(QStringLiteral("A"), QStringLiteral("abcdefghijk"));
    stores.position = position;
    stores.duration = duration;
    FullPlayerModel model(stores.sources());
    QTEST(model.progress(), "progress");
    QTEST(model.sliderMaximum(), "maximum");
    QTEST(model.elapsedText(), "elapsed");
    QTEST(model.durationText(), "total");
    // The raw position is passed through unchanged, even past the end.
    QCOMPARE(model.position(), position);
}

void tst_FullPlayerModel::positionReportsNeverSeek()
{
    FakeStores stores;
    stores.track = song(QStringLiteral("A"), QStringLiteral("abcdefghijk"));
    stores.duration = 200;
    FullPlayerModel model(stores.sources());
    QSignalSpy timeChanged(&model, &FullPlayerModel::timeChanged);
    QSignalSpy trackChanged(&model, &FullPlayerModel::trackStateChanged);

    // Eight new positions, 0.25 s apart, each give one timeChanged and never a trackStateChanged.
    for (int tick = 1; tick <= 8; ++tick) {
        stores.position = tick * 0.25;
        model.refresh();
    }
    QCOMPARE(timeChanged.count(), 8);
    QCOMPARE(trackChanged.count(), 0);
    QVERIFY(stores.seeks.isEmpty());
    // A refresh with nothing changed announces nothing.
    model.refresh();
    QCOMPARE(timeChanged.count(), 8);

    // Only a user's seek reaches the store's seek command, each value kept as given.
    model.seekByUser(42.5);
    model.seekByUser(43);
    QCOMPARE(stores.seeks, (QList<double>{42.5, 43}));
}

void tst_FullPlayerModel::repeatCycles()
{
    FakeStores stores;
    FullPlayerModel model(stores.sources());
    QSignalSpy changed(&model, &FullPlayerModel::repeatChanged);
    QCOMPARE(model.repeatSymbol(), QStringLiteral("repeat"));
    QVERIFY(!model.repeatActive());

    // Modes cycle 0 → 1 → 2 → 0; "repeat.1" belongs to mode 2 alone, and any mode other than 0 is
    // active.
    const QList<std::tuple<int, QString, bool>> steps = {
        {1, QStringLiteral("repeat"), true}, {2, QStringLiteral("repeat.1"), true}, {0, QStringLiteral("repeat"), false}};
    for (const auto &[mode, symbol, active] : steps) {
        // cycleRepeat writes through setRepeatMode; the refresh is what lets the model read the
        // new mode and emit repeatChanged, three times in all.
        model.cycleRepeat();
        model.refresh();
        QCOMPARE(stores.repeatMode, mode);
        QCOMPARE(model.repeatSymbol(), symbol);
        QCOMPARE(model.repeatActive(), active);
    }
    QCOMPARE(changed.count(), 3);
}

void tst_FullPlayerModel::downloadTap_data()
{
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("removals");

    // With no song there is nothing to start or remove.
    QTest::newRow("no track does nothing") << false << false << false << 0 << 0;
    QTest::newRow("not downloaded starts") << true << false << false << 1 << 0;
    // The store returns at once for a song already under way.
    QTest::newRow("in progress asks again") << true << false << true << 1 << 0;
    QTest::newRow("downloaded removes at once") << true << true << false << 0 << 1;
}

void tst_FullPlayerModel::downloadTap()
{
    QFETCH(bool, hasTrack);
    QFETCH(bool, downloaded);
    QFETCH(bool, downloading);

    FakeStores stores;
    const Track current = song(QStringLiteral("A"), QStringLiteral("abcdefghijk"));
    FullPlayerModel model(stores.sources());
    // The stores change after the last refresh: the tap decides from them as they are now.
    if (hasTrack)
        stores.track = current;
    if (downloaded)
        stores.downloaded = {current};
    if (downloading)
        stores.downloading = {*current.cloudID};
    model.downloadTapped();
    QTEST(int(stores.started.size()), "starts");
    QTEST(int(stores.removed.size()), "removals");
    // Whatever command was sent, it was sent for the current song.
    for (const Track &track : stores.started + stores.removed)
        QCOMPARE(track, current);
}

void tst_FullPlayerModel::sleepTimerChoices()
{
    FakeStores stores;
    FullPlayerModel model(stores.sources());
    // Each choice is a map with a "label" and "minutes"; each minutes value passed to
    // startSleepTimer is recorded in order, and cancelSleepTimer records nullopt.
    const QVariantList choices = model.sleepTimerChoices();
    QStringList labels;
    for (const QVariant &choice : choices) {
        const QVariantMap map = choice.toMap();
        labels.append(map.value(QStringLiteral("label")).toString());
        model.startSleepTimer(map.value(QStringLiteral("minutes")).toInt());
    }
    QCOMPARE(labels, (QStringList{"En 5 minutos", "En 10 minutos", "En 15 minutos", "En 30 minutos", "En 45 minutos",
                                  "En 60 minutos"}));
    model.cancelSleepTimer();
    QCOMPARE(stores.sleepTimers,
             (QList<std::optional<int>>{5, 10, 15, 30, 45, 60, std::nullopt}));
}

// The alert's buttons in their order, each doing what its text says: a duration sets the timer, the
// destructive one cancels it, "Cerrar" and a stray index leave it alone.
void tst_FullPlayerModel::sleepAlertButtons()
{
    FakeStores stores;
    FullPlayerModel model(stores.sources());
    const QStringList buttons = model.property("sleepAlertButtons").toStringList();
    QCOMPARE(buttons, (QStringList{"En 5 minutos", "En 10 minutos", "En 15 minutos", "En 30 minutos", "En 45 minutos",
                                   "En 60 minutos", "Cancelar temporizador", "Cerrar"}));
    // The index the view is told to treat as the cancel button must point at that text, index 6
    // here.
    QCOMPARE(buttons.at(model.property("cancelTimerButton").toInt()), QStringLiteral("Cancelar temporizador"));
    // Traced: 7 is "Cerrar" and records nothing, 2 sets 15, 6 cancels, 5 sets 60, −1 and 8 are
    // outside the eight buttons and record nothing, and 6 cancels again.
    for (const int index : {7, 2, 6, 5, -1, 8, 6})
        model.chooseSleepAlertButton(index);
    QCOMPARE(stores.sleepTimers, (QList<std::optional<int>>{15, std::nullopt, 60, std::nullopt}));
}

void tst_FullPlayerModel::playQueueEntry()
{
    FakeStores stores;
    const Track a = song(QStringLiteral("A"), QStringLiteral("aaaaaaaaaaa"));
    const Track b = song(QStringLiteral("B"), std::nullopt);
    const Track c = song(QStringLiteral("C"), QStringLiteral("ccccccccccc"));
    stores.queue = {a, b, c};
    stores.track = a;
    FullPlayerModel model(stores.sources());

    // B has no cloudID and is still found by its id; the second, unknown id plays nothing, so only
    // one play is recorded.
    model.playQueueEntry(b.id);
    model.playQueueEntry(QUuid::createUuid());
    QCOMPARE(stores.played.size(), 1);
    QCOMPARE(stores.played.first().first, b);
    // The whole queue goes with the entry, not a tail starting at it.
    QCOMPARE(stores.played.first().second, (QList<Track>{a, b, c}));
}

ZZ_TEST_MAIN(tst_FullPlayerModel)
#include "tst_FullPlayerModel.moc"

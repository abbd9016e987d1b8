#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "FakeHttpServer.h"
#include "FakeIframeApi.h"
#include "FastClock.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "PromptTry.h"
#include "Settle.h"
#include "WebEngineTestMain.h"
#include "platform/WebPage.h"
#include "playback/WebEnginePage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

// The player on the real web player: a QtWebEngine page around a local stand-in for the iframe player API.
class tst_MusicPlayerWebPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void songWithoutAStreamPlaysOnTheWebPlayer_data();
    void songWithoutAStreamPlaysOnTheWebPlayer();
    void transportDrivesTheWebPlayer();
    void endOfSong_data();
    void endOfSong();
    void platformSongPausesTheWebVideo();
    void aSongThatCannotPlayStopsThere();

private:
    QVariant evaluate(const QString &script);
    QJsonValue evaluateJson(const QString &script);
    // The player's calls of a kind, each as its arguments.
    QJsonArray calls(const QString &name);
    // Plays the song and waits until the web player plays it.
    bool playOnTheWeb(const Track &song, const QList<Track> &queue);
    // Waits until the web player has read the fake player's state `count` more times.
    bool awaitPolls(int count);

    QTemporaryDir m_dir;
    FakeHttpServer m_pages;
    MediaFileServer m_streams;
    std::unique_ptr<PlayerHarness> m_harness;
    MusicPlayer *m_player = nullptr;
};

void tst_MusicPlayerWebPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    // The local song plays eight times as fast as real time; positions keep their meaning.
    FastClock::install(8);
    QVERIFY(AudioFixtures::write(m_dir.filePath("song.wav"), AudioFixtures::Format::Wav, 30));
    m_streams.serve("/song.wav", m_dir.filePath("song.wav"));
    m_streams.requireHeaders({{"X-Zz-Token", "t"}});
    m_pages.route(QStringLiteral("/iframe_api"), {200, {{"Content-Type", "text/javascript"}}, fakeIframeApiScript(), 0, false});
}

void tst_MusicPlayerWebPlayer::init()
{
    PlayerHarness::Options options;
    options.page = new WebEnginePage;
    options.config.webPlayerOrigin = m_pages.origin();
    options.config.embedOrigin = m_pages.origin();
    options.pollInterval = 5ms;
    m_harness = std::make_unique<PlayerHarness>(options);
    m_player = m_harness->player.get();
    // Scripts sent while the page is still loading hold its load back by about a second: none goes before.
    QSignalSpy loaded(m_harness->youtube->webView(), &WebPage::loadFinished);
    QVERIFY(loaded.wait(15000));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(evaluate(QStringLiteral("window.fakeYT !== undefined && fakeYT.ready")).toBool(), 15000);
}

void tst_MusicPlayerWebPlayer::cleanup()
{
    m_harness.reset();
    m_player = nullptr;
}

QVariant tst_MusicPlayerWebPlayer::evaluate(const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    m_harness->youtube->webView()->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    if (!settle([&result] { return result->has_value(); }, 10000))
        qWarning("no answer to %s", qPrintable(script));
    return result->value_or(QVariant());
}

QJsonValue tst_MusicPlayerWebPlayer::evaluateJson(const QString &script)
{
    const QByteArray text = evaluate(QStringLiteral("JSON.stringify(") + script + QLatin1Char(')')).toString().toUtf8();
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

QJsonArray tst_MusicPlayerWebPlayer::calls(const QString &name)
{
    return evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0] === '%1'; })"
                                       ".map(function (c) { return c.slice(1); })")
                            .arg(name))
        .toArray();
}

bool tst_MusicPlayerWebPlayer::playOnTheWeb(const Track &song, const QList<Track> &queue)
{
    m_player->play(song, queue);
    const QJsonArray load{*song.cloudID};
    // The resolution's runs and the hand-over to the web player are events here, each followed at once.
    settle([&] { return m_player->isYouTubePlayback(); }, 15000);
    return tryFor([&] { return m_player->isYouTubePlayback() && calls("loadVideoById").contains(load); }, 15000)
        && tryFor([&] { return evaluate(QStringLiteral("fakeYT.state")).toInt() == 1 && m_player->duration() == 200; },
                  10000);
}

bool tst_MusicPlayerWebPlayer::awaitPolls(int count)
{
    const QString reads = QStringLiteral("fakeYT.stateReads.length");
    const int before = evaluate(reads).toInt();
    return tryFor([&] { return evaluate(reads).toInt() >= before + count; }, 10000);
}

void tst_MusicPlayerWebPlayer::songWithoutAStreamPlaysOnTheWebPlayer_data()
{
    QTest::addColumn<bool>("resolves"); // to a stream the server refuses

    QTest::newRow("resolution fails") << false;
    QTest::newRow("stream fails") << true;
}

void tst_MusicPlayerWebPlayer::songWithoutAStreamPlaysOnTheWebPlayer()
{
    QFETCH(bool, resolves);

    const Track song = PlayerHarness::catalogTrack(QStringLiteral("WebVideo_01"), "Web");
    if (resolves)
        m_harness->ytdlp().setStream(*song.cloudID, m_streams.url("/song.wav"), 30, {});
    QVERIFY(playOnTheWeb(song, {song}));
    QVERIFY(m_player->isPlaying());
    QCOMPARE(m_player->playbackError(), std::nullopt);
    QCOMPARE(calls("loadVideoById"), QJsonArray{QJsonArray{*song.cloudID}});
    if (resolves)
        QCOMPARE(m_harness->cache().value(*song.cloudID), std::nullopt);

    // The page's progress comes through.
    evaluate(QStringLiteral("fakeYT.time = 33.5"));
    SETTLE_COMPARE(m_player->position(), 33.5);
    QCOMPARE(m_player->duration(), 200.0);

    // An error of the iframe player shows the message.
    evaluate(QStringLiteral("fakeYT.fail(150); fakeYT.state = -1"));
    SETTLE_COMPARE(m_player->playbackError(), std::optional(MusicPlayer::failureText));
    QVERIFY(!m_player->isPlaying());
}

void tst_MusicPlayerWebPlayer::transportDrivesTheWebPlayer()
{
    const Track song = PlayerHarness::catalogTrack(QStringLiteral("WebVideo_02"), "Web");
    QVERIFY(playOnTheWeb(song, {song}));

    m_player->toggle();
    QVERIFY(!m_player->isPlaying());
    ZZ_TRY_COMPARE(evaluate(QStringLiteral("fakeYT.state")).toInt(), 2);
    // The page's reports must not undo the pause: let a few come.
    QVERIFY(awaitPolls(3));
    QVERIFY(!m_player->isPlaying());

    m_player->toggle();
    QVERIFY(m_player->isPlaying());
    ZZ_TRY_COMPARE(evaluate(QStringLiteral("fakeYT.state")).toInt(), 1);

    m_player->seek(30);
    QCOMPARE(m_player->position(), 30.0);
    ZZ_TRY_COMPARE(evaluate(QStringLiteral("fakeYT.time")).toDouble(), 30.0);
    QCOMPARE(calls("seekTo").last(), (QJsonArray{30, true}));
    // The page's reports must not move the position back: let a few come.
    QVERIFY(awaitPolls(3));
    QCOMPARE(m_player->position(), 30.0);
}

void tst_MusicPlayerWebPlayer::endOfSong_data()
{
    QTest::addColumn<int>("repeatMode");
    QTest::newRow("next song") << 0;
    QTest::newRow("repeat one") << 2;
}

void tst_MusicPlayerWebPlayer::endOfSong()
{
    QFETCH(int, repeatMode);

    m_player->setRepeatMode(repeatMode);
    const QList<Track> queue{PlayerHarness::catalogTrack(QStringLiteral("WebVideo_03"), "Una"),
                             PlayerHarness::catalogTrack(QStringLiteral("WebVideo_04"), "Otra")};
    QVERIFY(playOnTheWeb(queue.at(1), queue));

    evaluate(QStringLiteral("fakeYT.time = 200; fakeYT.state = 0"));
    if (repeatMode == 2) {
        ZZ_TRY_VERIFY_WITH_TIMEOUT(calls("seekTo").contains(QJsonArray{0, true}), 5000);
        ZZ_TRY_COMPARE(evaluate(QStringLiteral("fakeYT.state")).toInt(), 1);
        QCOMPARE(evaluate(QStringLiteral("fakeYT.time")).toDouble(), 0.0);
        QCOMPARE(m_player->track(), std::optional(queue.at(1)));
        SETTLE_VERIFY(m_player->isPlaying());
        return;
    }
    // The last song wraps around to the first, which goes to the web player as well.
    SETTLE_COMPARE_WITH_TIMEOUT(m_player->track(), std::optional(queue.at(0)), 5000);
    ZZ_TRY_VERIFY_WITH_TIMEOUT(calls("loadVideoById").contains(QJsonArray{*queue.at(0).cloudID}), 15000);
    SETTLE_VERIFY(m_player->isPlaying() && m_player->isYouTubePlayback());
}

void tst_MusicPlayerWebPlayer::platformSongPausesTheWebVideo()
{
    const Track web = PlayerHarness::catalogTrack(QStringLiteral("WebVideo_05"), "Web");
    const Track local = PlayerHarness::addressTrack(QUrl::fromLocalFile(m_dir.filePath("song.wav")), "Local");
    QVERIFY(playOnTheWeb(web, {web, local}));

    m_player->next();
    QVERIFY(!m_player->isYouTubePlayback());
    ZZ_TRY_COMPARE(evaluate(QStringLiteral("fakeYT.state")).toInt(), 2);
    SETTLE_VERIFY(m_player->position() > 0.3);
    QVERIFY(m_player->isPlaying());
    SETTLE_VERIFY(std::abs(m_player->duration() - 30.0) < 0.2);
}

void tst_MusicPlayerWebPlayer::aSongThatCannotPlayStopsThere()
{
    // The web player's page loads, but the embed player's script does not.
    FakeHttpServer pages;
    pages.route(QStringLiteral("/iframe_api"), {404, {}, {}, 0, false});
    PlayerHarness::Options options;
    options.page = new WebEnginePage;
    options.config.webPlayerOrigin = pages.origin();
    options.config.embedOrigin = pages.origin();
    options.pollInterval = 5ms;
    m_harness = std::make_unique<PlayerHarness>(options);
    m_player = m_harness->player.get();
    const QList<Track> queue{PlayerHarness::catalogTrack(QStringLiteral("CannotPlay1"), "Primera"),
                             PlayerHarness::catalogTrack(QStringLiteral("CannotPlay2"), "Segunda")};
    // The first song's stream is refused (its header is missing); the second one's would play.
    m_harness->ytdlp().setStream(*queue.at(0).cloudID, m_streams.url("/song.wav"), 30, {});
    m_harness->ytdlp().setStream(*queue.at(1).cloudID, m_streams.url("/song.wav"), 30, {{"X-Zz-Token", "t"}});
    QStringList songs;
    connect(m_player, &MusicPlayer::trackChanged, this, [&] { songs << m_player->trackOrEmpty().title; });

    m_player->play(queue.at(0), queue);
    SETTLE_COMPARE_WITH_TIMEOUT(m_player->playbackError(), std::optional(MusicPlayer::failureText), 15000);
    // It stays on that song, stopped, however long one waits: however often the page is asked how it is.
    // Nothing else keeps time here.
    evaluate(QStringLiteral("var snapshots = 0; var pageSnapshot = fennSnapshot;"
                            "fennSnapshot = function () { ++snapshots; return pageSnapshot(); };"));
    for (int check = 0; check < 2; ++check) {
        QCOMPARE(m_player->track(), std::optional(queue.at(0)));
        QCOMPARE(m_player->queue(), queue);
        QVERIFY(!m_player->isPlaying());
        QVERIFY(!m_player->loading());
        QCOMPARE(m_player->playbackError(), std::optional(MusicPlayer::failureText));
        const int snapshots = evaluate(QStringLiteral("snapshots")).toInt();
        ZZ_TRY_VERIFY_WITH_TIMEOUT(evaluate(QStringLiteral("snapshots")).toInt() >= snapshots + 10, 10000);
    }
    QCOMPARE(songs, QStringList{QStringLiteral("Primera")});
    m_harness.reset();
}

ZZ_WEBENGINE_TEST_MAIN(tst_MusicPlayerWebPlayer)
#include "tst_MusicPlayerWebPlayer.moc"

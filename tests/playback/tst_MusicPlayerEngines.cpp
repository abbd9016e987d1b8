#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "PlayerHarness.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

// The transport end to end on the real media engine: a song sounds, a seek moves the engine's clock, the
// end of the item starts the next song. Decisions are tested on scripted backends (tst_MusicPlayerTransport).
class tst_MusicPlayerEngines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playSeekAndEnd();

private:
    QTemporaryDir m_dir;
};

void tst_MusicPlayerEngines::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    QVERIFY(AudioFixtures::write(m_dir.filePath("song.wav"), AudioFixtures::Format::Wav, 3.0));
}

void tst_MusicPlayerEngines::playSeekAndEnd()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const QUrl file = QUrl::fromLocalFile(m_dir.filePath("song.wav"));
    const QList<Track> queue{PlayerHarness::addressTrack(file, "Uno"), PlayerHarness::addressTrack(file, "Dos")};

    player.play(queue.at(0), queue);
    QTRY_VERIFY_WITH_TIMEOUT(harness.media->currentTime() > 0.1 && player.position() > 0, 10000);
    QTRY_COMPARE(player.duration(), 3.0);

    player.toggle();
    QVERIFY(!harness.media->isPlaying());
    player.toggle();
    QVERIFY(harness.media->isPlaying());

    player.seek(2.0);
    QCOMPARE(player.position(), 2.0);
    QTRY_VERIFY(harness.media->currentTime() > 2.1);
    QVERIFY(harness.media->currentTime() < 3.0);

    const quint64 item = harness.media->currentItem();
    QTRY_VERIFY_WITH_TIMEOUT(harness.media->currentItem() > item, 5000);
    QCOMPARE(player.track(), std::optional(queue.at(1)));
    QTRY_VERIFY_WITH_TIMEOUT(harness.media->currentTime() > 0.1 && player.isPlaying(), 10000);
}

ZZ_TEST_MAIN(tst_MusicPlayerEngines)
#include "tst_MusicPlayerEngines.moc"

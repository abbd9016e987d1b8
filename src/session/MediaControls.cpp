#include "session/MediaControls.h"

#include "platform/Mpris.h"
#include "playback/MusicPlayer.h"

namespace MediaControls {

void connect(MusicPlayer &player, Mpris &mpris)
{
    MusicPlayer *target = &player;
    QObject::connect(target, &MusicPlayer::nowPlayingChanged, &mpris, &Mpris::update);
    QObject::connect(target, &MusicPlayer::nowPlayingCleared, &mpris, &Mpris::clear);

    // Queued: the commands act as their own step of the event loop, after the bus call was answered.
    QObject::connect(
        &mpris, &Mpris::playRequested, target,
        [target] {
            if (!target->isPlaying())
                target->toggle();
        },
        Qt::QueuedConnection);
    QObject::connect(
        &mpris, &Mpris::pauseRequested, target,
        [target] {
            if (target->isPlaying())
                target->toggle();
        },
        Qt::QueuedConnection);
    QObject::connect(&mpris, &Mpris::nextRequested, target, &MusicPlayer::next, Qt::QueuedConnection);
    QObject::connect(&mpris, &Mpris::previousRequested, target, &MusicPlayer::previous, Qt::QueuedConnection);
    QObject::connect(&mpris, &Mpris::seekRequested, target, &MusicPlayer::seek, Qt::QueuedConnection);
    // The player's stop() would empty the queue: a desktop stop pauses and rewinds, so that play resumes
    // the same song from its start.
    QObject::connect(
        &mpris, &Mpris::stopRequested, target,
        [target] {
            if (target->isPlaying())
                target->toggle();
            target->seek(0);
        },
        Qt::QueuedConnection);

    mpris.setPositionProvider([target] { return target->reportedPosition(); });
    QObject::connect(target, &QObject::destroyed, &mpris, [controls = &mpris] {
        controls->setPositionProvider({});
        controls->clear();
    });
}

} // namespace MediaControls

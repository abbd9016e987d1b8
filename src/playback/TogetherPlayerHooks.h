#pragma once

#include "catalog/Track.h"
#include "playback/TogetherControl.h"

#include <QList>

#include <functional>

// What a listening-together session needs of the player. The implementing player must also be a
// QObject: the session holds it weakly and stops driving it once it is gone.
class TogetherPlayerHooks
{
public:
    // The session's decision on a transport command, called synchronously on the GUI thread: true when
    // the session dealt with it (sent it to the host or refused it), false when the player acts itself.
    using ControlHandler = std::function<bool(const TogetherControl &)>;

    virtual ~TogetherPlayerHooks() = default;

    // Brings the player in step with the host's room. The session passes a non-empty queue, an index
    // within it, whether the host plays and the host's position in seconds.
    virtual void applyTogetherRoom(const QList<Track> &queue, qsizetype index, bool playing, double position) = 0;

    // Installs the handler that every transport command is offered to first; an empty handler removes it.
    virtual void setTogetherControlHandler(ControlHandler handler) = 0;
};

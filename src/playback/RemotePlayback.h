#pragma once

#include "catalog/Track.h"
#include "playback/TransportCommand.h"

#include <QList>

#include <functional>

// What a session that drives the player from elsewhere (listening together) needs of it: the player's own
// interface, so that playback knows nothing of the session. The implementing player must also be a QObject:
// the session holds it weakly and stops driving it once it is gone.
class RemotePlayback
{
public:
    // The session's decision on a transport command, called synchronously on the GUI thread: true when
    // the session dealt with it (sent it to the host or refused it), false when the player acts itself.
    using TransportHandler = std::function<bool(const TransportCommand &)>;

    virtual ~RemotePlayback() = default;

    // Brings the player in step with the remote host's room. The session passes a non-empty queue, an index
    // within it, whether the host plays and the host's position in seconds.
    virtual void followRemote(const QList<Track> &queue, qsizetype index, bool playing, double position) = 0;

    // Installs the handler that every transport command is offered to first; an empty handler removes it.
    virtual void setTransportHandler(TransportHandler handler) = 0;
};

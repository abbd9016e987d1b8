#pragma once

#include "platform/NetworkPath.h"

// A network path that starts the one it wraps only once released. Loading the system's network backend
// costs milliseconds on the GUI thread that the window's first frame need not wait for; a download is
// never chosen before then. Reports of the wrapped path are its own.
class DeferredNetworkPath : public NetworkPath
{
    Q_OBJECT
public:
    // Takes `path` as a child.
    explicit DeferredNetworkPath(NetworkPath *path, QObject *parent = nullptr);

    // Starts the wrapped path now if released, else at the release.
    void start() override;
    // From now on a start is passed on; one asked for already happens now. Once.
    void release();

private:
    NetworkPath *m_path;
    bool m_started = false;
    bool m_released = false;
};

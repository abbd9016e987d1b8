/*
 * Holds a start back until release. Whichever of start and release comes second starts the wrapped
 * path, and each flag lets its call do this at most once. The wrapped path's pathChanged is
 * connected to report.
 */
#include "platform/DeferredNetworkPath.h"

DeferredNetworkPath::DeferredNetworkPath(NetworkPath *path, QObject *parent)
    : NetworkPath(parent)
    , m_path(path)
{
    m_path->setParent(this);
    connect(m_path, &NetworkPath::pathChanged, this, &DeferredNetworkPath::report);
}

void DeferredNetworkPath::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_released)
        m_path->start();
}

void DeferredNetworkPath::release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_started)
        m_path->start();
}

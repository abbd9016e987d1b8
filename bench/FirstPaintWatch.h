#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <sys/types.h>

struct xcb_connection_t;

// Sees, from outside a program, when its window is first on screen: a top-level window of the process,
// mapped, at least 64 × 64, whose pixels are not all one colour (a mapped window the program has not drawn
// yet shows the server's uniform background). Works on a server without a window manager, as Xvfb runs
// here, where the program's windows are the root's own children. The program names itself through
// _NET_WM_PID, which every Qt window sets.
class FirstPaintWatch
{
public:
    explicit FirstPaintWatch(const QByteArray &display);
    ~FirstPaintWatch();
    FirstPaintWatch(const FirstPaintWatch &) = delete;
    FirstPaintWatch &operator=(const FirstPaintWatch &) = delete;

    bool connected() const { return connection != nullptr; }

    // Milliseconds on `clock` when a window of `pid` was first seen painted, or -1 once `timeoutMs` have
    // passed on it. `running` is asked between looks, so that a program that died is not waited for.
    template<typename Running>
    double waitForPaint(const QElapsedTimer &clock, pid_t pid, qint64 timeoutMs, Running running)
    {
        while (clock.elapsed() < timeoutMs && running()) {
            if (paintedWindowOf(pid))
                return double(clock.nsecsElapsed()) / 1e6;
            pause();
        }
        return -1;
    }

private:
    bool paintedWindowOf(pid_t pid);
    static void pause();

    xcb_connection_t *connection = nullptr;
    quint32 root = 0;
    quint32 pidAtom = 0;
};

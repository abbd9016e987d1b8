#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <sys/types.h>

struct xcb_connection_t;

// Sees, from outside a program, when its window is first mapped (a top-level window of the process that is
// viewable) and when it is first on screen: mapped, at least 64 × 64, its pixels not all one colour (a mapped
// window the program has not drawn yet shows the server's uniform background). Works on a server without a window manager, as Xvfb runs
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

    // Milliseconds on `clock`, -1 where not seen.
    struct Seen
    {
        double mappedMs = -1;
        double paintedMs = -1;
    };

    // When a window of `pid` was first seen mapped and then painted, until it is painted or `timeoutMs` have
    // passed on `clock`. `running` is asked between looks, so that a program that died is not waited for.
    template<typename Running>
    Seen waitForPaint(const QElapsedTimer &clock, pid_t pid, qint64 timeoutMs, Running running)
    {
        Seen seen;
        while (clock.elapsed() < timeoutMs && running()) {
            const State state = windowOf(pid, seen.mappedMs >= 0);
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (state != State::None && seen.mappedMs < 0)
                seen.mappedMs = now;
            if (state == State::Painted) {
                seen.paintedMs = now;
                break;
            }
            pause();
        }
        return seen;
    }

private:
    enum class State { None, Mapped, Painted };
    // Its pixels are read only once it was seen mapped, so that the mapping is seen as soon as it happens.
    State windowOf(pid_t pid, bool readPixels);
    static void pause();

    xcb_connection_t *connection = nullptr;
    quint32 root = 0;
    quint32 pidAtom = 0;
};

#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until `done` holds, checking every millisecond; the milliseconds since `clock` started,
// or -1 once `limitMs` have passed since then.
template<typename Predicate>
double millisecondsUntil(const QElapsedTimer &clock, Predicate done, qint64 limitMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    double elapsed = -1;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        } else if (clock.elapsed() > limitMs) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return elapsed;
}

#include "platform/Clock.h"

#include <coroutine>

namespace {

// Resumes its coroutine from inside the alarm, so that a clock moved by hand runs the waiting work at once.
struct Alarm
{
    Clock &clock;
    Clock::Instant deadline;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // A context of its own: the alarm must ring whoever else goes meanwhile.
        auto *context = new QObject;
        clock.wakeAt(deadline, context, [context, waiting] {
            context->deleteLater();
            waiting.resume();
        });
    }
    void await_resume() const {}
};

} // namespace

QCoro::Task<> Clock::sleepFor(std::chrono::nanoseconds duration)
{
    co_await Alarm{*this, now() + duration};
}

#pragma once

#include "platform/PacedAnimations.h"

#include <QCoreApplication>

// Screen tests wait for where slides and fades end, not for how long they take: every Qt animation
// (Behaviors, transitions, Flickable motion) runs `rate` times as fast, while QML Timers and QTimers keep
// real time. At the default a transition of up to about a second ends at the first tick. Installed after
// the application object exists; a test that measures an animation's own duration keeps the default driver.
namespace FastAnimations {

inline PacedAnimations *install(int rate = 60)
{
    Q_ASSERT(QCoreApplication::instance());
    auto *driver = new PacedAnimations(rate, QCoreApplication::instance());
    driver->install();
    return driver;
}

} // namespace FastAnimations

#pragma once

#include "platform/CaptureGuard.h"

// Neither X11 nor Wayland lets an application keep its window out of another program's screen capture:
// nothing is applied and the guard says so.
class LinuxCaptureGuard : public CaptureGuard
{
public:
    bool supported() const override { return false; }
    bool apply(QWindow *, bool) override { return false; }
};

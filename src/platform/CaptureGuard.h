#pragma once

class QWindow;

// Keeps a window's contents out of screenshots, screen recordings and screen sharing, where the desktop
// offers a way to.
class CaptureGuard
{
public:
    virtual ~CaptureGuard() = default;

    // Whether this desktop can keep a window out of capture at all.
    virtual bool supported() const = 0;
    // Excludes the window from capture (excluded) or lets it be captured as usual. Returns whether the
    // request took effect; false where it is not supported.
    virtual bool apply(QWindow *window, bool excluded) = 0;
};

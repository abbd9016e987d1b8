/*
 * Completes at once with true; no prompt or check is made.
 */
#include "recognition/DesktopMicrophoneAccess.h"

QCoro::Task<bool> DesktopMicrophoneAccess::requestAccess()
{
    co_return true;
}

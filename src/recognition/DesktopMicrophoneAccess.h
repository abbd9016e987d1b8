#pragma once

#include "recognition/MicrophoneAccess.h"

// A Linux desktop grants every program its microphone: outside a sandbox there is nobody to ask.
class DesktopMicrophoneAccess : public MicrophoneAccess
{
public:
    Status authorizationStatus() const override { return Status::authorized; }
    QCoro::Task<bool> requestAccess() override;
};

#pragma once

#include <QCoro/QCoroTask>

// Whether the user lets the program use the microphone.
class MicrophoneAccess
{
public:
    enum class Status { notDetermined, restricted, denied, authorized };

    virtual ~MicrophoneAccess() = default;

    // The decision on record, without asking.
    virtual Status authorizationStatus() const = 0;
    // Asks the user; true when access is allowed. The answer is kept on record.
    virtual QCoro::Task<bool> requestAccess() = 0;
};

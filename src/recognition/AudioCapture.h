#pragma once

#include "recognition/AudioBlock.h"

#include <QObject>

#include <QCoro/QCoroTask>

// The microphone input. Blocks arrive on the GUI thread, in order, only between a successful start() and
// the next stop() or ended().
class AudioCapture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the input and starts capturing; true once it runs. On false nothing runs any more and no block
    // comes. A capture already running is stopped first.
    virtual QCoro::Task<bool> start() = 0;
    // Ends capturing: no block arrives afterwards. Does nothing when not capturing.
    virtual void stop() = 0;

signals:
    void captured(const AudioBlock &block);
    // The input ran out or failed after a successful start (end of stream, device gone). The capture has
    // stopped itself by then: no block follows. At most once per start, after the blocks it delivered.
    void ended();
};

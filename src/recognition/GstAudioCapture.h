#pragma once

#include "recognition/AudioCapture.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QThreadPool>

#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;

// The microphone through GStreamer: autoaudiosrc (or the source ZEDUZIZUZ_AUDIO_SOURCE describes in
// gst-launch syntax) → audioconvert → an appsink taking 16-bit interleaved audio at the source's rate and
// channel count. State changes run on a worker thread of its own, one after the other; the streaming thread
// only hands each sample, and the end of stream or an error, to the GUI thread. A start fails when the pipeline does not reach PLAYING or when
// autoaudiosrc fell back to its silent stand-in, which is what it does on a machine without a capture device.
class GstAudioCapture : public AudioCapture
{
    Q_OBJECT
public:
    explicit GstAudioCapture(QObject *parent = nullptr);
    // Stops capturing and waits for the worker, so that no pipeline outlives the capture.
    ~GstAudioCapture() override;

    QCoro::Task<bool> start() override;
    void stop() override;

    // The pipeline of the capture under way, for inspection; null when none. Owned by the capture.
    GstElement *pipeline() const { return m_pipeline; }

private:
    struct Relay;

    static QCoro::Task<bool> finishStart(QPointer<GstAudioCapture> capture, quint64 generation, QFuture<bool> running);
    void deliver(quint64 generation, GstSample *sample);
    // The input of that capture ran out or failed: the capture stops and reports it once it has started.
    void inputEnded(quint64 generation);

    GstElement *m_pipeline = nullptr; // owned
    std::shared_ptr<Relay> m_relay;
    quint64 m_generation = 0; // of the capture under way; a stop moves it on
    bool m_running = false;   // the start succeeded
    bool m_endedEarly = false; // the input ended while the start was still being confirmed
    QList<AudioBlock> m_early; // heard while the start was still being confirmed
    bool m_gstReady = false;
    QThreadPool m_worker;
};

#include "recognition/GstAudioCapture.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <mutex>
#include <utility>

Q_LOGGING_CATEGORY(lcCapture, "zeduzizuz.recognition.capture")

namespace {

// How long an input may take to start before it counts as failed.
constexpr GstClockTime startTimeout = 5 * GST_SECOND;

// The child autoaudiosrc makes when no real input opened.
constexpr char silentStandIn[] = "fake-auto-audio-src";

// ZEDUZIZUZ_AUDIO_SOURCE's element or bin, else the desktop's default input; null when the description does
// not parse.
GstElement *makeSource()
{
    const QByteArray description = qgetenv("ZEDUZIZUZ_AUDIO_SOURCE").trimmed();
    if (description.isEmpty())
        return gst_element_factory_make("autoaudiosrc", nullptr);
    GError *error = nullptr;
    GstElement *source = gst_parse_bin_from_description(description.constData(), TRUE, &error);
    if (error) {
        qCWarning(lcCapture) << "ZEDUZIZUZ_AUDIO_SOURCE:" << error->message;
        g_clear_error(&error);
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        return nullptr;
    }
    return source;
}

bool contains(GstElement *pipeline, const char *name)
{
    GstElement *found = gst_bin_get_by_name(GST_BIN(pipeline), name); // looks into nested bins too
    if (!found)
        return false;
    gst_object_unref(found);
    return true;
}

// On the worker: whether the input runs for real. A pipeline that does not is stopped again.
bool reachPlaying(GstElement *pipeline)
{
    bool running = false;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        GstState state = GST_STATE_NULL;
        running = gst_element_get_state(pipeline, &state, nullptr, startTimeout) != GST_STATE_CHANGE_FAILURE
            && state == GST_STATE_PLAYING;
        if (running && contains(pipeline, silentStandIn)) {
            qCInfo(lcCapture) << "no capture device: autoaudiosrc fell back to silence";
            running = false;
        }
    }
    if (!running)
        gst_element_set_state(pipeline, GST_STATE_NULL);
    return running;
}

} // namespace

// What the streaming thread knows of its capture; the capture detaches itself under the lock when it stops.
struct GstAudioCapture::Relay
{
    std::mutex mutex;
    GstAudioCapture *capture = nullptr;
    quint64 generation = 0;

    // On the thread that posts: an end of stream or an error ends the capture. It comes after the samples
    // that thread handed on before it, so the GUI thread learns of it after them too.
    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            qCInfo(lcCapture) << "capture error:" << (error ? error->message : "");
            g_clear_error(&error);
        }
        if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) {
            Relay &relay = **static_cast<std::shared_ptr<Relay> *>(data);
            std::lock_guard lock(relay.mutex);
            if (GstAudioCapture *capture = relay.capture) {
                const quint64 generation = relay.generation;
                QMetaObject::invokeMethod(
                    capture, [capture, generation] { capture->inputEnded(generation); }, Qt::QueuedConnection);
            }
        }
        // Nobody reads this bus: whatever stayed on it would pile up for as long as the capture runs. A
        // dropped message is the handler's to release, and each one holds its source (the pipeline among them).
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    static GstFlowReturn onNewSample(GstElement *sink, gpointer data)
    {
        GstSample *sample = nullptr;
        g_signal_emit_by_name(sink, "pull-sample", &sample);
        if (!sample)
            return GST_FLOW_EOS;
        std::shared_ptr<GstSample> held(sample, gst_sample_unref);
        Relay &relay = **static_cast<std::shared_ptr<Relay> *>(data);
        std::lock_guard lock(relay.mutex);
        if (GstAudioCapture *capture = relay.capture) {
            const quint64 generation = relay.generation;
            QMetaObject::invokeMethod(
                capture, [capture, generation, held] { capture->deliver(generation, held.get()); },
                Qt::QueuedConnection);
        }
        return GST_FLOW_OK;
    }
};

GstAudioCapture::GstAudioCapture(QObject *parent)
    : AudioCapture(parent)
{
    m_worker.setMaxThreadCount(1); // state changes in the order they were asked for
    GError *error = nullptr;
    m_gstReady = gst_init_check(nullptr, nullptr, &error);
    if (!m_gstReady) {
        qCWarning(lcCapture) << "GStreamer unavailable:" << (error ? error->message : "");
        g_clear_error(&error);
    }
}

GstAudioCapture::~GstAudioCapture()
{
    stop();
    m_worker.waitForDone();
}

QCoro::Task<bool> GstAudioCapture::start()
{
    stop();
    const quint64 generation = m_generation;
    const QFuture<bool> failed = QtFuture::makeReadyFuture(false);
    if (!m_gstReady)
        return finishStart(this, generation, failed);

    GstElement *source = makeSource();
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    GstElement *pipeline = gst_pipeline_new("recognition-capture");
    if (pipeline)
        gst_object_ref_sink(pipeline); // the capture's own reference
    if (!source || !convert || !sink || !pipeline) {
        for (GstElement *element : {source, convert, sink}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        if (pipeline)
            gst_object_unref(pipeline);
        return finishStart(this, generation, failed);
    }
    gst_bin_add_many(GST_BIN(pipeline), source, convert, sink, nullptr);
    if (!gst_element_link_many(source, convert, sink, nullptr)) {
        qCWarning(lcCapture) << "the audio source has no output to capture";
        gst_object_unref(pipeline);
        return finishStart(this, generation, failed);
    }

    // Samples as chromaprint takes them; rate and channels stay the source's.
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, GST_AUDIO_NE(S16), "layout",
                                        G_TYPE_STRING, "interleaved", nullptr);
    // The source sets the pace: a microphone is real time by nature, a file for tests as fast as it reads.
    // The sink is driven through its properties and signals, not libgstapp's calls: that library then loads
    // with the element, when a recognition starts, rather than with the program.
    g_object_set(sink, "caps", caps, "sync", FALSE, "emit-signals", TRUE, nullptr);
    gst_caps_unref(caps);

    m_relay = std::make_shared<Relay>();
    m_relay->capture = this;
    m_relay->generation = generation;
    g_signal_connect_data(sink, "new-sample", G_CALLBACK(&Relay::onNewSample), new std::shared_ptr<Relay>(m_relay),
                          [](gpointer data, GClosure *) { delete static_cast<std::shared_ptr<Relay> *>(data); },
                          GConnectFlags(0));

    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &Relay::onBusMessage, new std::shared_ptr<Relay>(m_relay),
                             [](gpointer data) { delete static_cast<std::shared_ptr<Relay> *>(data); });
    gst_object_unref(bus);

    m_pipeline = pipeline;
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> running = promise->future();
    promise->start();
    gst_object_ref(pipeline); // the worker's own, in case a stop releases the capture's first
    m_worker.start([pipeline, promise] {
        promise->addResult(reachPlaying(pipeline));
        promise->finish();
        gst_object_unref(pipeline);
    });
    return finishStart(this, generation, running);
}

QCoro::Task<bool> GstAudioCapture::finishStart(QPointer<GstAudioCapture> capture, quint64 generation,
                                               QFuture<bool> running)
{
    const bool ok = co_await running;
    if (!capture || capture->m_generation != generation)
        co_return false;
    if (!ok) {
        capture->stop();
        co_return false;
    }
    capture->m_running = true;
    const QList<AudioBlock> early = std::exchange(capture->m_early, {});
    for (const AudioBlock &block : early) {
        emit capture->captured(block);
        if (!capture || capture->m_generation != generation)
            co_return false; // a receiver stopped it
    }
    if (capture->m_endedEarly) {
        // Told only after the start, so that whoever started it knows it runs first.
        GstAudioCapture *ending = capture.data();
        QMetaObject::invokeMethod(
            ending, [ending, generation] { ending->inputEnded(generation); }, Qt::QueuedConnection);
    }
    co_return true;
}

void GstAudioCapture::stop()
{
    ++m_generation;
    m_running = false;
    m_endedEarly = false;
    m_early.clear();
    if (m_relay) {
        std::lock_guard lock(m_relay->mutex);
        m_relay->capture = nullptr;
    }
    m_relay.reset();
    if (!m_pipeline)
        return;
    GstElement *pipeline = std::exchange(m_pipeline, nullptr);
    // Stopping joins the streaming thread, which may be waiting on the device.
    m_worker.start([pipeline] {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    });
}

void GstAudioCapture::deliver(quint64 generation, GstSample *sample)
{
    if (generation != m_generation)
        return;
    GstAudioInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)) || !buffer
        || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const AudioBlock block{QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size)),
                           GST_AUDIO_INFO_RATE(&info), GST_AUDIO_INFO_CHANNELS(&info)};
    gst_buffer_unmap(buffer, &map);
    if (m_running)
        emit captured(block);
    else
        m_early.append(block);
}

void GstAudioCapture::inputEnded(quint64 generation)
{
    if (generation != m_generation)
        return;
    if (!m_running) {
        m_endedEarly = true;
        return;
    }
    stop();
    emit ended();
}

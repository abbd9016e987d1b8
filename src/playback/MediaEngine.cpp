#include "playback/MediaEngine.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

// Warnings by default: an item's failure reaches the log through the player, which knows what follows it.
Q_LOGGING_CATEGORY(lcMediaEngine, "zeduzizuz.media", QtWarningMsg)

namespace {

// playbin's GstPlayFlags: audio only (a file with a picture track must not open a window), software
// volume, no converters before a sink that converts itself, and progressive download for HTTP, without
// which fragmented MP4 and Ogg cannot seek.
constexpr guint playFlagAudio = 0x2;
constexpr guint playFlagSoftVolume = 0x10;
constexpr guint playFlagNativeAudio = 0x20;
constexpr guint playFlagDownload = 0x80;

GQuark takesAnyRawAudioQuark()
{
    static const GQuark quark = g_quark_from_static_string("zeduzizuz-takes-any-raw-audio");
    return quark;
}

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A header name that can be a GstStructure field and an HTTP token, and a value that cannot split the
// request.
bool isSendableHeader(const QString &name, const QByteArray &value)
{
    if (name.isEmpty() || !isAsciiLetter(name.front()))
        return false;
    for (const QChar c : name) {
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'-' && c != u'_' && c != u'.')
            return false;
    }
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// Set while the source has read to the end of its file, cleared when it starts over somewhere (a flush);
// shared by a pipeline's source (on its streaming thread) and its item.
using WholeFile = std::shared_ptr<std::atomic<bool>>;

struct SourceHeaders
{
    QByteArray userAgent;
    GstStructure *extra = nullptr; // owned
    WholeFile wholeFile = std::make_shared<std::atomic<bool>>(false);

    ~SourceHeaders()
    {
        if (extra)
            gst_structure_free(extra);
    }
};

GstPadProbeReturn watchSourceEnd(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    const GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS)
        static_cast<WholeFile *>(data)->get()->store(true);
    else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
        static_cast<WholeFile *>(data)->get()->store(false);
    return GST_PAD_PROBE_OK;
}

void onSourceSetup(GstElement *, GstElement *source, gpointer data)
{
    const auto *headers = static_cast<const SourceHeaders *>(data);
    GObjectClass *klass = G_OBJECT_GET_CLASS(source);
    // souphttpsrc sends its user-agent property once; a User-Agent among the extra headers would go out twice.
    if (!headers->userAgent.isEmpty() && g_object_class_find_property(klass, "user-agent"))
        g_object_set(source, "user-agent", headers->userAgent.constData(), nullptr);
    if (headers->extra && g_object_class_find_property(klass, "extra-headers"))
        g_object_set(source, "extra-headers", headers->extra, nullptr);
    if (GstPad *pad = gst_element_get_static_pad(source, "src")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, watchSourceEnd, new WholeFile(headers->wholeFile),
                          [](gpointer flag) { delete static_cast<WholeFile *>(flag); });
        gst_object_unref(pad);
    }
}

void freeSourceHeaders(gpointer data, GClosure *)
{
    delete static_cast<SourceHeaders *>(data);
}

SourceHeaders *sourceHeaders(const QMap<QString, QString> &fields)
{
    auto *result = new SourceHeaders;
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
        const QByteArray name = field.key().toLatin1();
        const QByteArray value = field.value().toUtf8();
        if (!isSendableHeader(field.key(), value)) {
            qCWarning(lcMediaEngine) << "header left out:" << name;
            continue;
        }
        if (name.compare("User-Agent", Qt::CaseInsensitive) == 0) {
            result->userAgent = value;
            continue;
        }
        if (!result->extra)
            result->extra = gst_structure_new_empty("extra-headers");
        gst_structure_set(result->extra, name.constData(), G_TYPE_STRING, value.constData(), nullptr);
    }
    return result;
}

struct PipelineError
{
    QString text;
    // The source could not move in the stream: the server answers byte ranges with the whole file.
    bool seekRefused = false;
};

PipelineError pipelineError(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    PipelineError result;
    result.text = error ? QString::fromUtf8(error->message) : QStringLiteral("error");
    result.seekRefused = error && error->domain == GST_RESOURCE_ERROR && error->code == GST_RESOURCE_ERROR_SEEK;
    if (debug)
        qCDebug(lcMediaEngine) << "pipeline error:" << result.text << debug;
    g_clear_error(&error);
    g_free(debug);
    return result;
}

// The sink ZEDUZIZUZ_AUDIO_SINK describes in gst-launch syntax, else the desktop's default output.
GstElement *makePlainSink()
{
    GstElement *sink = nullptr;
    const QByteArray description = qgetenv("ZEDUZIZUZ_AUDIO_SINK").trimmed();
    if (!description.isEmpty()) {
        GError *error = nullptr;
        sink = gst_parse_bin_from_description(description.constData(), TRUE, &error);
        if (error)
            qCWarning(lcMediaEngine) << "ZEDUZIZUZ_AUDIO_SINK:" << error->message;
        g_clear_error(&error);
    }
    if (!sink)
        sink = gst_element_factory_make("autoaudiosink", nullptr);
    return sink;
}

} // namespace

struct MediaEngine::Item
{
    quint64 id = 0;
    QString uri;
    QMap<QString, QString> headers;
    bool http = false;
    // Cleared once the server has refused a byte range: the item then streams from its start, without
    // the download buffer (whose demuxers jump to the end of a file), and seeks are not made.
    bool seekable = true;
    // Counts the pipelines built for the item: messages of one torn down are dropped.
    quint64 pipelineSerial = 0;
    GstElement *pipeline = nullptr;
    GstElement *audioSink = nullptr; // owned by the pipeline
    bool wantPlaying = false;
    bool prerolled = false; // the first preroll has completed: seeks can be made
    bool failed = false;
    std::optional<double> pendingSeek;  // asked, not yet made
    std::optional<double> seekInFlight; // made, not yet completed
    double lastPosition = 0;
    std::optional<double> knownDuration;
    // The current pipeline's source has all of the file; null for an item that is no HTTP stream.
    WholeFile wholeFile;
    // Since when the position has stood at `watchedPosition` while the item should play with its whole
    // file; invalid while it need not progress.
    QElapsedTimer standingSince;
    double watchedPosition = 0;
    bool rebuiltAfterStall = false;
};

// The bus handler runs on streaming threads; it reaches the engine only through this, under the lock, so
// that it never posts to an engine that is being destroyed.
struct MediaEngine::Relay
{
    std::mutex mutex;
    MediaEngine *engine = nullptr;
};

// What one pipeline's bus handler knows: the relay (kept alive while the bus may still call) and its item.
struct MediaEngine::BusContext
{
    std::shared_ptr<Relay> relay;
    quint64 item = 0;
    quint64 pipeline = 0;
};

MediaEngine::MediaEngine(QObject *parent)
    : PlaybackBackend(parent)
    , m_relay(std::make_shared<Relay>())
{
    m_relay->engine = this;
    connect(&m_progressWatch, &QTimer::timeout, this, &MediaEngine::checkProgress);
    setStallTimeout(m_stallTimeout);
}

MediaEngine::~MediaEngine()
{
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->engine = nullptr;
    }
    releasePipeline();
    m_releasePool.waitForDone();
    m_gstInit.waitForFinished();
}

void MediaEngine::prepare()
{
    if (m_gstStarted)
        return;
    m_gstStarted = true;
    // gst_init_check is safe from any thread and once done returns at once.
    m_gstInit = QtConcurrent::run([] {
        GError *error = nullptr;
        const bool ready = gst_init_check(nullptr, nullptr, &error);
        if (!ready) {
            qCWarning(lcMediaEngine) << "GStreamer unavailable:" << (error ? error->message : "");
            g_clear_error(&error);
        }
        return ready;
    });
}

bool MediaEngine::gstReady()
{
    prepare();
    if (m_gstInit.isValid()) {
        m_gstReady = m_gstInit.result();
        m_gstInit = {};
    }
    return m_gstReady;
}

void MediaEngine::setAudioSinkFactory(AudioSinkFactory factory)
{
    m_sinkFactory = std::move(factory);
}

void MediaEngine::markTakesAnyRawAudio(GstElement *sink)
{
    g_object_set_qdata(G_OBJECT(sink), takesAnyRawAudioQuark(), GINT_TO_POINTER(1));
}

void MediaEngine::setAudioSinkRefresher(AudioSinkRefresher refresher)
{
    m_sinkRefresher = std::move(refresher);
}

void MediaEngine::setStallTimeout(std::chrono::milliseconds timeout)
{
    m_stallTimeout = std::max(timeout, std::chrono::milliseconds(1));
    // A stall is seen within a fifth of the timeout of its end.
    m_progressWatch.setInterval(std::max(m_stallTimeout / 5, std::chrono::milliseconds(1)));
}

quint64 MediaEngine::start(const PlaybackItem &item)
{
    const quint64 id = load(item.url, item.headers);
    play();
    return id;
}

void MediaEngine::reloadAudioEffects()
{
    if (GstElement *sink = audioSink(); sink && m_sinkRefresher)
        m_sinkRefresher(sink);
}

GstElement *MediaEngine::makeAudioSink()
{
    GstElement *sink = makePlainSink();
    if (sink && m_sinkFactory) {
        if (GstElement *wrapped = m_sinkFactory(sink))
            return wrapped;
        qCWarning(lcMediaEngine) << "the audio sink factory failed; playing on a plain sink";
        sink = makePlainSink();
    }
    return sink;
}

quint64 MediaEngine::load(const QUrl &url, const QMap<QString, QString> &headers)
{
    releasePipeline();
    m_item = std::make_unique<Item>();
    m_item->id = m_nextId++;
    const quint64 id = m_item->id;

    if (!gstReady()) {
        failLater(id, QStringLiteral("GStreamer is not available"));
        return id;
    }
    QString uri;
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.isFile() || !file.isReadable()) {
            failLater(id, QStringLiteral("no readable file at %1").arg(file.filePath()));
            return id;
        }
        // Rebuilt from the path: names with "#", "%" or spaces must reach GStreamer encoded.
        uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    } else if (isHttp(url) && url.isValid() && !url.host().isEmpty()) {
        uri = url.toString(QUrl::FullyEncoded);
    } else {
        failLater(id, QStringLiteral("not a playable address: %1").arg(url.toDisplayString()));
        return id;
    }

    m_item->uri = uri;
    m_item->headers = headers;
    m_item->http = isHttp(url);
    buildPipeline();
    return id;
}

void MediaEngine::buildPipeline()
{
    Item &item = *m_item;
    const quint64 id = item.id;
    const quint64 serial = ++item.pipelineSerial;
    GstElement *pipeline = gst_element_factory_make("playbin", QByteArray("item-" + QByteArray::number(id)).constData());
    GstElement *sink = pipeline ? makeAudioSink() : nullptr;
    if (!sink) {
        if (pipeline)
            gst_object_unref(pipeline);
        failLater(id, QStringLiteral("cannot build the pipeline"));
        return;
    }
    item.pipeline = pipeline;
    item.audioSink = sink;

    guint flags = playFlagAudio | playFlagSoftVolume;
    if (item.http && item.seekable)
        flags |= playFlagDownload;
    if (g_object_get_qdata(G_OBJECT(sink), takesAnyRawAudioQuark()) != nullptr)
        flags |= playFlagNativeAudio;
    g_object_set(pipeline, "uri", item.uri.toUtf8().constData(), "flags", flags, "audio-sink", sink, nullptr);
    item.wholeFile.reset();
    item.standingSince.invalidate();
    if (item.http) {
        SourceHeaders *setup = sourceHeaders(item.headers);
        item.wholeFile = setup->wholeFile;
        g_signal_connect_data(pipeline, "source-setup", G_CALLBACK(onSourceSetup), setup, freeSourceHeaders,
                              GConnectFlags(0));
        m_progressWatch.start();
    }

    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            // A dropped message is the handler's to release; each one holds its source, the pipeline
            // among them, so one kept would keep the whole item alive.
            std::shared_ptr<GstMessage> held(message, gst_message_unref);
            switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR:
            case GST_MESSAGE_EOS:
            case GST_MESSAGE_ASYNC_DONE:
            case GST_MESSAGE_DURATION_CHANGED:
                break;
            default:
                return GST_BUS_DROP;
            }
            const auto *context = static_cast<const BusContext *>(data);
            std::lock_guard lock(context->relay->mutex);
            if (MediaEngine *engine = context->relay->engine) {
                const quint64 item = context->item;
                const quint64 pipeline = context->pipeline;
                QMetaObject::invokeMethod(
                    engine, [engine, item, pipeline, held] { engine->handleMessage(item, pipeline, held.get()); },
                    Qt::QueuedConnection);
            }
            return GST_BUS_DROP;
        },
        new BusContext{m_relay, id, serial}, [](gpointer data) { delete static_cast<BusContext *>(data); });
    gst_object_unref(bus);

    const GstState target = item.wantPlaying ? GST_STATE_PLAYING : GST_STATE_PAUSED;
    if (gst_element_set_state(pipeline, target) == GST_STATE_CHANGE_FAILURE)
        failLater(id, QStringLiteral("the item cannot start"));
}

// The server answered a byte range with the whole file. The item starts again from the beginning on a
// plain stream, which needs no range; it keeps its id, so its owner sees one item that plays.
void MediaEngine::restartWithoutSeeking()
{
    Item &item = *m_item;
    qCInfo(lcMediaEngine) << "item" << item.id << "streams from its start: the server does not seek";
    releasePipeline();
    item.seekable = false;
    item.prerolled = false;
    item.pendingSeek.reset();
    item.seekInFlight.reset();
    item.lastPosition = 0;
    item.knownDuration.reset();
    buildPipeline();
}

// With the download buffer, a WebM or MP4 whose demuxer jumps to its index can now and then never preroll
// although the whole file has arrived. Such an item is rebuilt once; a second stall is a failure.
void MediaEngine::checkProgress()
{
    if (!m_item || m_item->failed || !m_item->pipeline || !m_item->wholeFile) {
        m_progressWatch.stop();
        return;
    }
    Item &item = *m_item;
    if (!item.wantPlaying || !item.wholeFile->load()) {
        item.standingSince.invalidate();
        return;
    }
    const double position = currentTime();
    if (!item.standingSince.isValid() || position != item.watchedPosition) {
        item.watchedPosition = position;
        item.standingSince.start();
        return;
    }
    if (item.standingSince.elapsed() < m_stallTimeout.count())
        return;
    if (item.rebuiltAfterStall)
        fail(QStringLiteral("no progress at %1 s although the whole file has arrived").arg(position));
    else
        rebuildAfterStall();
}

void MediaEngine::rebuildAfterStall()
{
    Item &item = *m_item;
    const double position = currentTime();
    qCWarning(lcMediaEngine) << "item" << item.id << "makes no progress at" << position
                             << "s with its whole file; rebuilt from there";
    releasePipeline();
    item.rebuiltAfterStall = true;
    item.prerolled = false;
    item.seekInFlight.reset();
    item.pendingSeek.reset();
    if (item.seekable && position > 0)
        item.pendingSeek = position;
    item.knownDuration.reset();
    buildPipeline();
}

void MediaEngine::unload()
{
    releasePipeline();
    m_item.reset();
    m_progressWatch.stop();
}

void MediaEngine::play()
{
    if (!m_item || m_item->failed)
        return;
    m_item->wantPlaying = true;
    applyState();
}

void MediaEngine::pause()
{
    if (!m_item || m_item->failed)
        return;
    m_item->wantPlaying = false;
    applyState();
}

bool MediaEngine::isPlaying() const
{
    return m_item && m_item->wantPlaying;
}

void MediaEngine::applyState()
{
    if (!m_item->pipeline)
        return;
    const GstState target = m_item->wantPlaying ? GST_STATE_PLAYING : GST_STATE_PAUSED;
    if (gst_element_set_state(m_item->pipeline, target) == GST_STATE_CHANGE_FAILURE)
        failLater(m_item->id, QStringLiteral("the item cannot change state"));
}

void MediaEngine::seek(double seconds)
{
    if (!m_item || m_item->failed || !std::isfinite(seconds) || seconds < 0)
        return;
    if (!m_item->seekable) {
        qCDebug(lcMediaEngine) << "seek left out: the server of item" << m_item->id << "does not seek";
        return;
    }
    m_item->pendingSeek = seconds;
    startPendingSeek();
}

void MediaEngine::startPendingSeek()
{
    Item &item = *m_item;
    // One flushing seek at a time: the next waits for the completion of the one in flight.
    if (!item.pipeline || !item.prerolled || item.seekInFlight || !item.pendingSeek)
        return;
    const double target = *std::exchange(item.pendingSeek, std::nullopt);
    const auto position = static_cast<gint64>(std::llround(target * GST_SECOND));
    if (gst_element_seek_simple(item.pipeline, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), position)) {
        item.seekInFlight = target;
    } else {
        qCDebug(lcMediaEngine) << "seek refused at" << target;
    }
}

double MediaEngine::currentTime() const
{
    if (!m_item)
        return 0;
    if (m_item->pendingSeek)
        return *m_item->pendingSeek;
    if (m_item->seekInFlight)
        return *m_item->seekInFlight;
    gint64 position = 0;
    if (m_item->pipeline && gst_element_query_position(m_item->pipeline, GST_FORMAT_TIME, &position)
        && position >= 0)
        m_item->lastPosition = double(position) / GST_SECOND;
    return m_item->lastPosition;
}

std::optional<double> MediaEngine::duration() const
{
    if (!m_item)
        return std::nullopt;
    gint64 length = 0;
    if (m_item->pipeline && gst_element_query_duration(m_item->pipeline, GST_FORMAT_TIME, &length) && length > 0)
        m_item->knownDuration = double(length) / GST_SECOND;
    return m_item->knownDuration;
}

GstElement *MediaEngine::audioSink() const
{
    return m_item && m_item->pipeline ? m_item->audioSink : nullptr;
}

void MediaEngine::handleMessage(quint64 id, quint64 pipeline, GstMessage *message)
{
    if (!m_item || m_item->id != id || m_item->pipelineSerial != pipeline || m_item->failed || !m_item->pipeline)
        return;
    Item &item = *m_item;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        const PipelineError error = pipelineError(message);
        if (error.seekRefused && item.http && item.seekable)
            restartWithoutSeeking();
        else
            fail(error.text);
        break;
    }
    case GST_MESSAGE_EOS:
        currentTime(); // keep the final position once the pipeline is paused
        item.wantPlaying = false;
        applyState();
        emit itemEnded(id);
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(item.pipeline))
            break;
        item.prerolled = true;
        if (const std::optional<double> done = std::exchange(item.seekInFlight, std::nullopt)) {
            startPendingSeek();
            if (!item.seekInFlight && !item.pendingSeek)
                emit seekCompleted(id, *done);
        } else {
            startPendingSeek();
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        item.knownDuration.reset(); // asked again at the next read
        break;
    default:
        break;
    }
}

void MediaEngine::fail(const QString &detail)
{
    Item &item = *m_item;
    currentTime(); // the position stays readable after the pipeline is gone
    item.failed = true;
    item.wantPlaying = false;
    item.pendingSeek.reset();
    item.seekInFlight.reset();
    qCInfo(lcMediaEngine) << "item" << item.id << "failed:" << detail;
    const quint64 id = item.id;
    releasePipeline();
    emit itemFailed(id, detail);
}

void MediaEngine::failLater(quint64 id, const QString &detail)
{
    QMetaObject::invokeMethod(
        this,
        [this, id, detail] {
            if (m_item && m_item->id == id && !m_item->failed)
                fail(detail);
        },
        Qt::QueuedConnection);
}

void MediaEngine::releasePipeline()
{
    if (!m_item || !m_item->pipeline)
        return;
    GstElement *pipeline = std::exchange(m_item->pipeline, nullptr);
    m_item->audioSink = nullptr;
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    // Stopping a pipeline joins its streaming threads, which can wait on the network.
    m_releasePool.start([pipeline] {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    });
}

#include "playback/EqualizerFilter.h"

#include <gst/audio/audio.h>
#include <gst/audio/gstaudiofilter.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Settings = EqualizerTapContext::Settings;

// Everything the streaming thread owns, plus the one slot through which other threads hand it settings.
struct FilterState
{
    std::atomic<Settings *> pending{nullptr};

    Settings current; // disabled until settings arrive: audio passes unchanged
    EqualizerTapContext::Format format;
    std::unique_ptr<EqualizerTapContext> context;
    std::unique_ptr<EqualizerTapContext> fading; // the context being faded out over the current buffer
    std::vector<std::span<float>> planes;
    std::vector<std::span<float>> fadingPlanes;
    std::vector<float> fadingSamples;

    ~FilterState() { delete pending.load(); }

    // Takes settings handed over since the last look, if any.
    std::unique_ptr<Settings> takePending() { return std::unique_ptr<Settings>(pending.exchange(nullptr)); }
};

struct FilterInstance
{
    GstAudioFilter parent;
    FilterState *state;
};

struct FilterClass
{
    GstAudioFilterClass parent;
};

GstBaseTransformClass *parentClass = nullptr;

FilterState &stateOf(gpointer instance)
{
    return *static_cast<FilterInstance *>(instance)->state;
}

gboolean setup(GstAudioFilter *filter, const GstAudioInfo *info)
{
    FilterState &s = stateOf(filter);
    if (std::unique_ptr<Settings> incoming = s.takePending())
        s.current = std::move(*incoming);
    s.format = {double(GST_AUDIO_INFO_RATE(info)), std::uint32_t(GST_AUDIO_INFO_CHANNELS(info))};
    // A new format starts from silent states; there is no earlier output of this format to fade from.
    s.context = std::make_unique<EqualizerTapContext>();
    s.context->prepare(s.format, s.current);
    s.fading.reset();
    s.planes.assign(s.format.channelsPerFrame, {});
    s.fadingPlanes.assign(s.format.channelsPerFrame, {});
    return TRUE;
}

// Resetting the filter states mid-stream clicks audibly; fading from the old filter's output to the new
// one's over one buffer hides both the step in response and the new filter's start from silence.
void crossfade(FilterState &s, std::size_t channels, std::size_t samplesPerPlane)
{
    if (s.fadingSamples.size() < channels * samplesPerPlane)
        s.fadingSamples.resize(channels * samplesPerPlane);
    for (std::size_t ch = 0; ch < channels; ++ch) {
        float *copy = s.fadingSamples.data() + ch * samplesPerPlane;
        std::copy(s.planes[ch].begin(), s.planes[ch].end(), copy);
        s.fadingPlanes[ch] = {copy, samplesPerPlane};
    }
    s.fading->process({s.fadingPlanes.data(), channels});
    s.context->process({s.planes.data(), channels});
    const float step = 1.0f / float(samplesPerPlane);
    for (std::size_t ch = 0; ch < channels; ++ch) {
        float *out = s.planes[ch].data();
        const float *old = s.fadingPlanes[ch].data();
        for (std::size_t k = 0; k < samplesPerPlane; ++k) {
            const float weight = float(k + 1) * step;
            out[k] = old[k] * (1.0f - weight) + out[k] * weight;
        }
    }
}

bool statesFinite(const EqualizerTapContext &context)
{
    for (const std::vector<BiquadState> &row : context.states()) {
        for (const BiquadState &state : row) {
            if (!std::isfinite(state.x1) || !std::isfinite(state.x2) || !std::isfinite(state.y1) || !std::isfinite(state.y2))
                return false;
        }
    }
    return true;
}

GstFlowReturn transformInPlace(GstBaseTransform *transform, GstBuffer *buffer)
{
    FilterState &s = stateOf(transform);
    if (!s.context)
        return GST_FLOW_NOT_NEGOTIATED;

    if (std::unique_ptr<Settings> incoming = s.takePending(); incoming && !(*incoming == s.current)) {
        s.current = std::move(*incoming);
        auto next = std::make_unique<EqualizerTapContext>();
        next->prepare(s.format, s.current);
        s.fading = std::move(s.context);
        s.context = std::move(next);
    }
    if (!s.fading && s.context->coefficients().empty())
        return GST_FLOW_OK;

    GstAudioBuffer audio;
    if (!gst_audio_buffer_map(&audio, &GST_AUDIO_FILTER(transform)->info, buffer, GST_MAP_READWRITE))
        return GST_FLOW_ERROR;
    const std::size_t samplesPerPlane = audio.n_samples;
    const std::size_t planes = std::min<std::size_t>(std::size_t(audio.n_planes), s.planes.size());
    for (std::size_t ch = 0; ch < planes; ++ch)
        s.planes[ch] = {static_cast<float *>(audio.planes[ch]), samplesPerPlane};

    if (s.fading && samplesPerPlane > 0) {
        crossfade(s, planes, samplesPerPlane);
        s.fading.reset();
    } else {
        s.context->process({s.planes.data(), planes});
    }
    gst_audio_buffer_unmap(&audio);
    // One NaN or infinite sample would stay in the filter states for good and hold every later sample at
    // full scale; the filter starts afresh instead.
    if (!statesFinite(*s.context))
        s.context->prepare(s.format, s.current);
    return GST_FLOW_OK;
}

void finalize(GObject *object)
{
    delete static_cast<FilterInstance *>(static_cast<void *>(object))->state;
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

void classInit(gpointer klass, gpointer)
{
    parentClass = static_cast<GstBaseTransformClass *>(g_type_class_peek_parent(klass));

    G_OBJECT_CLASS(klass)->finalize = finalize;

    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "ZeduZizuz equalizer", "Filter/Effect/Audio",
                                          "Ten-band peaking equalizer on non-interleaved float audio", "ZeduZizuz");

    GstCaps *caps = gst_caps_from_string("audio/x-raw, format=(string)" GST_AUDIO_NE(F32)
                                         ", rate=(int)[1, MAX], channels=(int)[1, MAX], layout=(string)non-interleaved");
    gst_audio_filter_class_add_pad_templates(GST_AUDIO_FILTER_CLASS(klass), caps);
    gst_caps_unref(caps);

    GstBaseTransformClass *transformClass = GST_BASE_TRANSFORM_CLASS(klass);
    transformClass->transform_ip = transformInPlace;
    transformClass->transform_ip_on_passthrough = FALSE;
    GST_AUDIO_FILTER_CLASS(klass)->setup = setup;
}

void instanceInit(GTypeInstance *instance, gpointer)
{
    static_cast<FilterInstance *>(static_cast<void *>(instance))->state = new FilterState;
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(instance), TRUE);
}

} // namespace

GType EqualizerFilter::type()
{
    static const GType registered = [] {
        GTypeInfo info{};
        info.class_size = sizeof(FilterClass);
        info.class_init = classInit;
        info.instance_size = sizeof(FilterInstance);
        info.instance_init = instanceInit;
        return g_type_register_static(GST_TYPE_AUDIO_FILTER, "ZzEqualizerFilter", &info, GTypeFlags(0));
    }();
    return registered;
}

bool EqualizerFilter::setSettings(GstElement *element, const EqualizerTapContext::Settings &settings)
{
    if (element == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(element, type()))
        return false;
    // A handover the streaming thread has not taken yet is simply replaced.
    delete stateOf(element).pending.exchange(new Settings(settings));
    return true;
}

bool registerEqualizerElement()
{
    static const bool registered =
        gst_element_register(nullptr, EqualizerFilter::factoryName, GST_RANK_NONE, EqualizerFilter::type());
    return registered;
}

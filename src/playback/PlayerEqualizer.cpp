#include "playback/PlayerEqualizer.h"

#include "playback/EqualizerFilter.h"
#include "playback/MediaEngine.h"

#include <gst/audio/audio.h>

namespace {

GstElement *makeTap()
{
    if (!registerEqualizerElement())
        return nullptr;
    return gst_element_factory_make(EqualizerFilter::factoryName, "equalizer");
}

// The equalizer element inside `element` (a bin made by makeEqualizerSinkBin) or `element` itself;
// the result carries a reference.
GstElement *findEqualizer(GstElement *element)
{
    if (element == nullptr)
        return nullptr;
    if (G_TYPE_CHECK_INSTANCE_TYPE(element, EqualizerFilter::type()))
        return GST_ELEMENT(gst_object_ref(element));
    if (!GST_IS_BIN(element))
        return nullptr;
    GstElement *found = nullptr;
    GstIterator *it = gst_bin_iterate_all_by_element_factory_name(GST_BIN(element), EqualizerFilter::factoryName);
    GValue item = G_VALUE_INIT;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        found = GST_ELEMENT(g_value_dup_object(&item));
        g_value_unset(&item);
    }
    gst_iterator_free(it);
    return found;
}

// Answers the caps queries that reach the equalizer from upstream with what the equalizer takes, instead of
// passing them on down the chain. The converters after it take any such audio, so the answer is the same,
// and each element upstream (and the decoder) asks again at every negotiation: forwarding made each
// question walk the whole chain to the sink, which delayed the first sound measurably.
GstPadProbeReturn answerCapsAtEqualizer(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS)
        return GST_PAD_PROBE_OK;
    GstPad *equalizerPad = gst_pad_get_peer(pad);
    if (equalizerPad == nullptr)
        return GST_PAD_PROBE_OK;
    GstCaps *caps = gst_pad_get_pad_template_caps(equalizerPad);
    gst_object_unref(equalizerPad);
    GstCaps *filter = nullptr;
    gst_query_parse_caps(query, &filter);
    if (filter != nullptr) {
        GstCaps *wanted = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = wanted;
    }
    gst_query_set_caps_result(query, caps);
    gst_caps_unref(caps);
    return GST_PAD_PROBE_HANDLED;
}

} // namespace

namespace PlayerEqualizer {

std::optional<AudioMix> audioMix(const Defaults &defaults)
{
    AudioMix settings = AudioMix::read(defaults);
    if (!settings.enabled)
        return std::nullopt;
    return settings;
}

GstElement *makeEqualizerSinkBin(GstElement *sink)
{
    if (sink == nullptr)
        return nullptr;
    gst_object_ref_sink(sink);

    GstElement *convertIn = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resampleIn = gst_element_factory_make("audioresample", nullptr);
    GstElement *planar = gst_element_factory_make("capsfilter", nullptr);
    GstElement *equalizer = makeTap();
    GstElement *convertOut = gst_element_factory_make("audioconvert", nullptr);
    // playbin's volume lands here (at 1.0 it passes buffers through untouched), so playbin adds no
    // volume element of its own, which would need converters in front of it.
    GstElement *volume = gst_element_factory_make("volume", nullptr);
    GstElement *resampleOut = gst_element_factory_make("audioresample", nullptr);
    GstElement *chain[] = {convertIn, resampleIn, planar, equalizer, convertOut, volume, resampleOut, sink};

    bool complete = true;
    for (GstElement *element : chain)
        complete = complete && element != nullptr;
    if (!complete) {
        for (GstElement *element : chain) {
            if (element != nullptr)
                gst_object_unref(gst_object_ref_sink(element));
        }
        gst_object_unref(sink); // the reference taken above
        return nullptr;
    }

    // Below 44.1 kHz the filter would still be designed for 44.1 kHz and every band would sit off its
    // frequency, so such streams are resampled up first.
    GstCaps *caps = gst_caps_from_string("audio/x-raw, format=(string)" GST_AUDIO_NE(F32)
                                         ", layout=(string)non-interleaved, rate=(int)[44100, MAX]");
    g_object_set(planar, "caps", caps, nullptr);
    gst_caps_unref(caps);

    GstElement *bin = gst_bin_new(nullptr);
    for (GstElement *element : chain)
        gst_bin_add(GST_BIN(bin), element);
    gst_object_unref(sink); // the bin holds it now
    // Template caps suffice: the chain's own pads fit by construction, and a full check queries caps back
    // through every element linked so far, which is most of the time the bin takes to build. A sink
    // without a "sink" pad is linked by whatever pad fits.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        const bool linked =
            gst_element_link_pads_full(chain[i], "src", chain[i + 1], "sink", GST_PAD_LINK_CHECK_TEMPLATE_CAPS)
            || (chain[i + 1] == sink && gst_element_link(chain[i], sink));
        if (!linked) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
    }
    GstPad *intoEqualizer = gst_element_get_static_pad(planar, "src");
    gst_pad_add_probe(intoEqualizer, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, answerCapsAtEqualizer, nullptr, nullptr);
    gst_object_unref(intoEqualizer);
    GstPad *target = gst_element_get_static_pad(convertIn, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    // The chain converts whatever the decoder gives; playbin's own converters would only repeat that.
    MediaEngine::markTakesAnyRawAudio(bin);
    return bin;
}

bool setAudioMix(GstElement *sinkBin, const std::optional<AudioMix> &mix)
{
    GstElement *equalizer = findEqualizer(sinkBin);
    if (equalizer == nullptr)
        return false;
    const bool handed = EqualizerFilter::setSettings(equalizer, mix.value_or(AudioMix{}));
    gst_object_unref(equalizer);
    return handed;
}

} // namespace PlayerEqualizer

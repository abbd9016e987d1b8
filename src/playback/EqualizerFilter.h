#pragma once

#include "playback/EqualizerTapContext.h"

#include <gst/gst.h>

// The GStreamer element that runs the equalizer in process: an in-place audio filter on 32-bit float,
// non-interleaved audio (one plane per channel, each plane one buffer of the filter). It prepares its
// filter on every caps change and passes audio unchanged until it is given enabled settings.
class EqualizerFilter
{
public:
    static constexpr const char *factoryName = "zzequalizer";

    static GType type();

    // Hands settings to `element` from any thread without waiting for the streaming thread, which takes
    // them up at its next buffer and crossfades into them over that buffer. Returns false when `element`
    // is not an equalizer.
    static bool setSettings(GstElement *element, const EqualizerTapContext::Settings &settings);
};

// Registers the element under EqualizerFilter::factoryName; call after gst_init. Safe to call again.
bool registerEqualizerElement();

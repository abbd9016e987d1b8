#pragma once

#include "playback/EqualizerTapContext.h"

#include <gst/gst.h>

#include <optional>

// Puts the ten-band equalizer in a player's audio path. The player gives each item's playbin the sink bin
// made here as its "audio-sink", and hands it an audio mix whenever the item starts or the equalizer
// screen asks for a reload; no mix (the equalizer off) lets the audio pass unchanged.
namespace PlayerEqualizer {

using AudioMix = EqualizerTapContext::Settings;

// The mix for the settings as they are now in `defaults`: none when "equalizerEnabled" is false. Call it
// on the GUI thread, never on a streaming thread.
std::optional<AudioMix> audioMix(const Defaults &defaults);

// audioconvert → audioresample (keeping the rate at 44.1 kHz or more, which the band centres assume) →
// F32 non-interleaved → equalizer → audioconvert → volume → audioresample → `sink`, in a bin with a
// "sink" ghost pad that takes any raw audio; the media engine puts nothing of its own in front of it. The
// bin takes `sink` (a floating reference is sunk). Gives null, and releases `sink`, when an element
// cannot be made.
GstElement *makeEqualizerSinkBin(GstElement *sink);

// Hands `mix` to the equalizer in `sinkBin` (or to the equalizer element itself) from any thread,
// without blocking the streaming thread. Returns false when it holds no equalizer.
bool setAudioMix(GstElement *sinkBin, const std::optional<AudioMix> &mix);

} // namespace PlayerEqualizer

#pragma once

#include <cstddef>
#include <cstdint>

/** Limits on what the plug-in reads from outside: state blobs a host restores, presets, settings
    files and the files of the content folder. Each one sits far above anything this project or a
    user writes, and exists so that a damaged or hostile file ends in its documented fallback
    instead of crashing, hanging or exhausting the host. Every limit lives here, once, with its
    reason. */
namespace calvet::inputlimits
{

// Text and XML documents.

// Audio, wavetables, impulse responses and names.

/** Frames of an impulse response, both as read from its file and after resampling to the
    reverb's rate: two minutes at 192 kHz. Real responses last a few seconds; without the
    second bound a header rate of 1 Hz would stretch a short file into billions of samples. */
constexpr std::int64_t longestImpulseResponseFrames = 192000 * 60 * 2;

/** Frames a wavetable loads from its folder, the first ones in natural order of their names:
    four times the largest table this project makes (256 frames), and as many as a state keeps
    of edited frames. Each distinct frame holds about 0.8 MB of band-limited tables, so a
    folder of thousands of frames would otherwise take gigabytes. */
constexpr int maxWavetableFrames = 1024;

/** Characters of a name from a file or a state (a sample, preset, skin, impulse response or
    wavetable name) that the editor lays out and paints: more than any file system allows in
    a file name, so every real name shows whole. A name of megabytes would otherwise take
    gigabytes and seconds to lay out at every paint. */
constexpr int maxDisplayNameCharacters = 256;

} // namespace calvet::inputlimits

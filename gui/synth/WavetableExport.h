#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Writing edited wavetable frames as a wavetable folder "<name>.wt" of single-cycle wave
    files "1.wav", "2.wav", ... (44100 Hz, mono, 24-bit PCM, 2048 samples each, no metadata),
    which the wavetable loader reads back in the natural order of their names.

    The frames are written into a new hidden folder beside the target and checked; only then
    does that folder take the target's place, so a failed export leaves an existing folder as
    it was, and a folder written over an older, longer export holds only the new frames.
    Nothing is written outside the target's parent folder. */
namespace WavetableExport
{
    constexpr int samplesPerFrame = 2048;

    /** The folder a chosen name is written as: its extension replaced by ".wt". */
    juce::File folderFor (const juce::File& chosen);

    /** Writes the frames (each padded with zeros or cut to 2048 samples) as the folder
        target, replacing an existing folder of that name entirely. Returns false with a
        reason in error when nothing was replaced: no frames, a target that exists but is not
        a folder, or a file that could not be written or read back. */
    bool write (const std::vector<std::vector<float>>& frames, const juce::File& target, juce::String& error);
}

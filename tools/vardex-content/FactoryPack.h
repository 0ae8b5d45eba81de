#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

namespace vardexcontent
{
/** One single-cycle frame of the factory content: 2048 samples in -1..1. */
using Cycle = std::vector<float>;

/** A factory wavetable: its folder name (without ".wt") and its frames in play order. */
struct FactoryWavetable
{
    juce::String name;
    std::vector<Cycle> frames;
};

/** A factory LFO shape: its file name (without ".wav") and its cycle. */
struct FactoryLfo
{
    juce::String name;
    Cycle cycle;
};

constexpr int factoryCycleLength = 2048;

/** Every wavetable of the Factory pack, computed from formulas (the same on every run). */
std::vector<FactoryWavetable> makeFactoryWavetables();

/** Every LFO shape of the Factory pack. */
std::vector<FactoryLfo> makeFactoryLfos();

/** Writes the Factory pack into contentFolder/Expansions/Factory: one ".wt" folder of
    2048-sample, 24-bit, 44.1 kHz mono WAV frames per wavetable ("<name> 1.wav", ...) under
    Wavetables, one WAV per LFO shape under LFOs, the convolution reverb's responses under
    "Impulse Responses" ("Cathedral", the built-in one, and "Room", "Hall", "Plate") and the
    pack's tile "Factory.png" (168 x 168, drawn in the factory skin's style). Files that already exist are left as they are.
    Returns false (with a message) when a file cannot be written. */
bool writeFactoryPack (const juce::File& contentFolder, juce::String& error, int& filesWritten, int& filesKept);
}

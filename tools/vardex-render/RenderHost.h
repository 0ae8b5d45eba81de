#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace vardexrender
{

struct Options
{
    juce::String pluginPath;
    juce::File outFile, midiFile, presetFile, stateIn, stateOut;
    double seconds = 2.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::Array<int> notes;
    juce::StringArray params; // KEY=VALUE
    bool listParams = false;
    bool json = false;
    bool inputImpulse = false; // a unit impulse at the first input sample (for effect plug-ins)
    double warmup = 0.0;       // seconds left out of the block times and allocation count
};

/** The tool's usage text (printed by --help and with no arguments). */
extern const char* const usage;

/** Parses the command line; returns false with a one-line error. */
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error);

/** Loads the plug-in, renders and writes what the options ask for.
    Returns the process exit status (0, or 2 with error set). */
int runHost (const Options& options, juce::String& error);

} // namespace vardexrender

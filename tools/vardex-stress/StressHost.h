#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vardexstress
{

struct Options
{
    juce::String pluginPath;
    juce::String scenario;
    double seconds = 2.0;
    juce::int64 seed = 1;
    juce::File statesFolder; // extra state blobs / preset XML files for the load scenarios
};

/** Parses the command line; false with a one-line error. */
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error);

/** Runs one scenario against the plug-in. Prints one JSON line with the figures and
    every failure found; returns 0 when the scenario held, 1 when it did not, 2 when
    it could not run. */
int runScenario (const Options& options);

} // namespace vardexstress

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
    int editorOpenings = 0;  // editor scenario: open and close exactly this many times (0: for --seconds)
    double warmup = 0.0;     // seconds of each run left out of the block times and allocation count
    juce::File midiFile;     // realtime: played instead of the held chord
    juce::Array<int> automated; // realtime: host parameter indices set every block
    bool editorOpen = false; // realtime: the editor stays open in a window while playing
};

/** The tool's usage text (printed by --help). */
extern const char* const usage;

/** Parses the command line; false with a one-line error. */
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error);

/** Sets Xlib up as a GUI host application does before anything opens a display: thread
    support on, and X errors counted instead of ending the process (a JUCE application gets
    both from JUCE; a console host has to ask). Keeps libX11 loaded for the process's life,
    so a plug-in closing its own handle on it cannot reset that. Call first thing in main. */
void prepareXlibAsAHost();

/** Runs one scenario against the plug-in. Prints one JSON line with the figures and
    every failure found; returns 0 when the scenario held, 1 when it did not, 2 when
    it could not run. */
int runScenario (const Options& options);

} // namespace vardexstress

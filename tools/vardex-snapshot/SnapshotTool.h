#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace snapshot
{

struct Options
{
    juce::File out;
    int width = 1000, height = 600;
    juce::StringArray pages;
    bool listPages = false;
    juce::File stateIn, preset;
    juce::File stateOut;
    juce::Array<int> notes;
    double seconds = 0.0;
    bool gallery = false;
};

/** Parses the command line; false with a one-line reason for anything it cannot use. */
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error);

/** Builds the processor and its editor, plays, opens the pages and writes the PNG
    (or lists the pages), then, when asked, the state as the closed editor left it.
    Returns the exit status: 0, 1 (could not write or build), 2 (the arguments name
    something that does not exist). */
int run (const Options& options);

} // namespace snapshot

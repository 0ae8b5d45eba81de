#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vardextest
{
/** Points HOME at a new temporary folder (removed at exit). Call before JUCE starts. */
void useTemporaryHome();

/** The temporary HOME of this test run. */
juce::File temporaryHome();

/** A fresh empty folder under the temporary HOME. */
juce::File makeTemporaryFolder (const juce::String& prefix);

/** Installs the Factory content (wavetables, LFO shapes, presets, settings) into the
    temporary home's content folder with the content tool, as the main job does, so the
    plug-in loaded by vardex-render finds it. Returns the content folder. */
juce::File installFactoryContent();

/** A command that runs a program with an X display: as it is when one is there, else on a
    private virtual X server (xvfb-run, installed by scripts/setup.sh), else as it is. */
juce::StringArray withDisplay (const juce::StringArray& command, bool& onVirtualServer);

/** Runs a program with arguments; returns its exit code (128 + the signal's number when a
    signal ended it, -2 when it was killed at the timeout) and fills its output. Safe to
    call from several threads at once. */
int runProcess (const juce::StringArray& arguments, juce::String& output, int timeoutMs = 120000);

/** The figures a host tool prints: the last line of its output that starts with "{" and
    parses as a JSON object (a display server may print after it); void when none does. */
juce::var lastJsonLine (const juce::String& output);
}

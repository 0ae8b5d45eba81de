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

/** Runs a program with arguments; returns its exit code and fills its output. */
int runProcess (const juce::StringArray& arguments, juce::String& output, int timeoutMs = 120000);
}

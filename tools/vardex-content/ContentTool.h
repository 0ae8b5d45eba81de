#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vardexcontent
{
/** Runs one command of the content tool; returns the exit status (2 on bad arguments). */
int run (const juce::StringArray& args, juce::String& error);

/** The demo phrase: a few bars of chords and a melody at 120 BPM. */
juce::MidiFile makeDemoMidi();
}

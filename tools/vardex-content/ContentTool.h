#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vardexcontent
{
/** Runs one command of the content tool; returns the exit status (2 on bad arguments). */
int run (const juce::StringArray& args, juce::String& error);

/** Installs the Factory sound pack (wavetables, LFO shapes, presets) and a default
    "Settings.txt" into a content folder, never replacing a file that is already there. */
int installFactoryContent (const juce::File& contentFolder, juce::String& error);

/** The demo phrase: a few bars of chords and a melody at 120 BPM. */
juce::MidiFile makeDemoMidi();
}

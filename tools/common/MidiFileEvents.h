#pragma once

#include "core/FileInput.h"
#include "core/InputLimits.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace vardextools
{
/** Adds the events of a standard MIDI file (meta events left out) to out, timed in samples
    at the given rate, and sorts it. The file is read as every outside file is: a regular
    file of a bounded size. False, with the reason in error, when it cannot be read. */
inline bool addMidiFileEvents (const juce::File& file, double sampleRate, juce::MidiMessageSequence& out,
                               juce::String& error)
{
    juce::MemoryBlock bytes;
    juce::String reason;
    if (! calvet::readFileBytes (file, calvet::inputlimits::maxDocumentFileBytes, bytes, &reason))
    {
        error = "cannot read " + file.getFullPathName() + " (" + reason + ")";
        return false;
    }
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;
    if (! midi.readFrom (in))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* e : *midi.getTrack (t))
            if (! e->message.isMetaEvent())
            {
                auto m = e->message;
                m.setTimeStamp (std::round (m.getTimeStamp() * sampleRate));
                out.addEvent (m);
            }
    out.sort();
    return true;
}

/** What a tool plays: the MIDI file's events (addMidiFileEvents) when one is given, else the
    held notes (channel 1, velocity 100) from the start to three quarters of totalSamples,
    timed in samples and sorted. False, with the reason in error, when the file cannot be read. */
inline bool addNotesToPlay (const juce::File& midiFile, const juce::Array<int>& heldNotes, double sampleRate,
                            juce::int64 totalSamples, juce::MidiMessageSequence& out, juce::String& error)
{
    if (midiFile != juce::File())
        return addMidiFileEvents (midiFile, sampleRate, out, error);

    const double releaseAt = std::floor ((double) totalSamples * 0.75);
    for (int note : heldNotes)
    {
        out.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
        out.addEvent (juce::MidiMessage::noteOff (1, note), releaseAt);
    }
    out.sort();
    return true;
}
} // namespace vardextools

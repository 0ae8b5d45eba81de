#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>

namespace calvet
{

/** One note of the step sequencer's grid. The playback fields (note, on and off
    time, velocity) are written by the sequencer when the note sounds. */
struct SequencerNote
{
    int note = 0;
    int onTime = 0;
    int offTime = 0;
    int startStep = 0;
    /** The note played is base note - row + 24: row 24 plays the held key itself. */
    int row = 24;
    float length = 0.5f;
    float velocity = 1.0f;
    bool flag = false;
};

/** The step sequencer's note grid, with the pattern settings saved beside it.

    It is saved in the plug-in state as a "SeqPreset" element and in ".seq" pattern
    files. Edits, loads and saves take the grid's lock; the audio thread only reads the
    notes while it holds the same lock (see StepSequencer). */
class SequencerSteps
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void sequenceLoaded() = 0;
    };

    SequencerSteps() = default;
    ~SequencerSteps() = default;

    /** Adds a note at the end of the grid (velocity 1.0) and returns it. */
    SequencerNote* addNote (int startStep, int row, float length, bool flag);
    /** Deletes a note; an index out of range removes nothing. */
    void removeNote (int index);
    void clearNotes();

    /** Only while holding getLock(). */
    int getNumNotes() const noexcept { return notes.size(); }
    /** Only while holding getLock(); null for an index out of range. */
    SequencerNote* getNote (int index) const noexcept { return notes[index]; }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    void addListener (Listener*);
    void removeListener (Listener*);

    std::unique_ptr<juce::XmlElement> createXml();
    void loadFromXml (const juce::XmlElement*);
    bool saveToFile (const juce::File&);
    void loadFromFile (const juce::File&);

    juce::String toLegacyString() const;
    void loadFromLegacyString (const juce::String&);

    std::atomic<int> arpMode { 0 };
    int steps = 16;
    double speed = 0.0;
    juce::String name { "---" };
    std::atomic<bool> humanise { false };
    /** The form of the note list: 2 has four values per note, anything else three. */
    int version = 2;

private:
    void notifySequenceLoaded();

    juce::OwnedArray<SequencerNote> notes;
    juce::Array<Listener*> listeners;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (SequencerSteps)
};

} // namespace calvet

#pragma once

#include "engine/sequencer/HeldMidiNotesList.h"
#include "engine/sequencer/SequencerSteps.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

/** Arpeggiator and step sequencer: while it is on, incoming notes become the held-key
    list and every step plays, relative to the held key the arpeggio mode picks, the
    grid notes of that step. Other MIDI passes through.

    Audio thread: processMidiBuffer never allocates (the output buffer and the list of
    sounding notes are reserved up front) and never waits: it reads the note grid only
    when it gets the grid's lock at once, and skips the grid's notes for that block
    otherwise. Settings arrive from value callbacks as atomics. */
namespace calvet { class PluginState; }

class StepSequencer : private HeldMidiNotesList::Listener,
                      private calvet::SequencerSteps::Listener
{
public:
    explicit StepSequencer (calvet::SequencerSteps* noteGrid);
    ~StepSequencer() override;

    bool isOn() const noexcept { return on.load (std::memory_order_relaxed); }
    /** Switching on or off also empties the held-key list. */
    void setOn (bool shouldBeOn) noexcept;

    void setSampleRate (double newSampleRate) noexcept;
    /** The step rate in Hz (the real value of the tempo-synced "Speed"). */
    void setSpeed (double hz) noexcept;
    void setNumSteps (int newNumSteps) noexcept { numSteps = juce::jmax (1, newNumSteps); }
    void setArpMode (int mode) noexcept;
    void setHumanise (bool shouldHumanise) noexcept;
    void setRetrigger (bool shouldRetrigger) noexcept { retrigger = shouldRetrigger; }

    /** Registers the value callbacks of "Sequencer", "Speed", "Steps", "Arp Mode", "Sequencer
        Retrigger" and "Humanize" (each called at once with its current value). */
    void connectToState (calvet::PluginState& state);

    /** Empties the held-key list at the start of the next block. */
    void clearHeldNotes() noexcept { clearRequested = true; }

    /** Rewrites the block's MIDI; returns the step it is on (current step - 1). */
    int processMidiBuffer (juce::MidiBuffer& midi, const juce::AudioPlayHead::CurrentPositionInfo& position, int numSamples);

    int getCurrentStep() const noexcept { return currentStep; }
    int getSamplesPerStep() const noexcept { return samplesPerStep.load(); }
    int getNumHeldNotes() const noexcept { return heldNotes.size(); }

private:
    struct SoundingNote
    {
        int note = 0;
        int offTime = 0;
        float velocity = 0.0f;
    };

    void handleMessage (const juce::MidiMessage& message, int time);
    void releaseAllNotes (int time);
    void generateBlock (const juce::AudioPlayHead::CurrentPositionInfo& position, int start, int end);
    void stepThroughBlock (const juce::AudioPlayHead::CurrentPositionInfo& position, int start, int end);
    void emitStep();
    int pickBaseNote() const noexcept;
    void updateSamplesPerStep() noexcept;

    void heldNotesChanged (int) override {}
    void sequenceLoaded() override {}

    calvet::SequencerSteps* grid = nullptr;
    HeldMidiNotesList heldNotes;
    juce::Random random, humaniseRandom;
    std::atomic<bool> humanise { false };
    float firstVelocity = 1.0f;
    std::atomic<bool> retrigger { false };
    std::array<SoundingNote, 512> playingNotes;
    int numPlayingNotes = 0;
    std::atomic<bool> on { false };
    juce::MidiBuffer output;
    int stepPosition = 0;
    int currentStep = 0;
    std::atomic<int> numSteps { 16 };
    int lastHostStep = -1;
    int freeRunningStep = 0;
    juce::int64 freeRunningCounter = 0;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> speed { 0.0 };
    std::atomic<int> samplesPerStep { 22050 };
    std::atomic<int> arpMode { 0 };
    std::atomic<bool> clearRequested { false };
    bool gridReadable = false;
    int blockEnd = 0;
};

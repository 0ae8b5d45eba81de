#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

class SequencerSteps;

/** Arpeggiator and step sequencer: rewrites the block's MIDI from the held notes
    and the note grid. */
class StepSequencer
{
public:
    explicit StepSequencer (SequencerSteps* noteGrid);
    ~StepSequencer();

    bool isOn() const noexcept { return on.load (std::memory_order_relaxed); }
    void setOn (bool shouldBeOn) noexcept { on.store (shouldBeOn, std::memory_order_relaxed); }

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }
    void clearHeldNotes() noexcept {}

    /** Rewrites the block's MIDI; returns the step it is on (current step - 1). */
    int processMidiBuffer (juce::MidiBuffer& midi, juce::AudioPlayHead::CurrentPositionInfo position, int numSamples);
    int getCurrentStep() const noexcept { return currentStep; }

private:
    SequencerSteps* steps = nullptr;
    std::atomic<bool> on { false };
    double sampleRate = 44100.0;
    int currentStep = 0;
};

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

    void prepare (double sampleRate, int blockSize);
    void processMidi (juce::MidiBuffer& midi, int numSamples);

private:
    SequencerSteps* steps = nullptr;
    std::atomic<bool> on { false };
    double sampleRate = 44100.0;
};

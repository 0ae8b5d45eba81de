#include "engine/StepSequencer.h"

StepSequencer::StepSequencer (SequencerSteps* noteGrid) : steps (noteGrid) {}
StepSequencer::~StepSequencer() = default;

void StepSequencer::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void StepSequencer::processMidi (juce::MidiBuffer&, int)
{
}

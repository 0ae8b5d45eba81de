/*
 * Stores the given note grid pointer and reports the current step minus one.
 */
#include "engine/StepSequencer.h"

StepSequencer::StepSequencer (SequencerSteps* noteGrid) : steps (noteGrid) {}
StepSequencer::~StepSequencer() = default;

int StepSequencer::processMidiBuffer (juce::MidiBuffer&, juce::AudioPlayHead::CurrentPositionInfo, int)
{
    return currentStep - 1;
}

#include "core/ProcessingHold.h"

namespace calvet
{

void HoldableAudioProcessor::holdProcessing()
{
    // The callback lock is the one suspendProcessing takes (it is re-entrant): count and
    // flag change together, so two threads never both take themselves for the first.
    const juce::ScopedLock sl (getCallbackLock());
    if (processingHolds++ == 0)
        suspendProcessing (true);
}

void HoldableAudioProcessor::releaseProcessing()
{
    const juce::ScopedLock sl (getCallbackLock());
    jassert (processingHolds > 0);
    if (processingHolds > 0 && --processingHolds == 0)
        suspendProcessing (false);
}

void holdProcessing (juce::AudioProcessor* processor)
{
    if (auto* holdable = dynamic_cast<HoldableAudioProcessor*> (processor))
        holdable->holdProcessing();
    else if (processor != nullptr)
        processor->suspendProcessing (true);
}

void releaseProcessing (juce::AudioProcessor* processor)
{
    if (auto* holdable = dynamic_cast<HoldableAudioProcessor*> (processor))
        holdable->releaseProcessing();
    else if (processor != nullptr)
        processor->suspendProcessing (false);
}

} // namespace calvet

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <utility>

namespace calvet
{

/** A processor whose audio callback is kept out by counted holds: holds nest and may be
    taken on several threads (a host restoring on its own thread while the browser loads a
    preset on the message thread), and the callback runs again only when the last one ends.
    A plain suspendProcessing (false) would let one change end another's, so every change
    that keeps the callback out takes a hold instead (calvet::holdProcessing). */
class HoldableAudioProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    void holdProcessing();
    void releaseProcessing();

private:
    int processingHolds = 0; // guarded by the callback lock
};

/** One hold on processor's audio callback, counted for a HoldableAudioProcessor; any other
    processor is suspended and resumed as it is. A null processor is ignored. */
void holdProcessing (juce::AudioProcessor* processor);
void releaseProcessing (juce::AudioProcessor* processor);

/** One hold, released when it goes out of scope on every path (or earlier by release()). */
class ScopedProcessingHold
{
public:
    explicit ScopedProcessingHold (juce::AudioProcessor* processorToHold) : processor (processorToHold)
    {
        holdProcessing (processor);
    }

    ~ScopedProcessingHold() { release(); }

    void release() { releaseProcessing (std::exchange (processor, nullptr)); }

private:
    juce::AudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE (ScopedProcessingHold)
};

} // namespace calvet

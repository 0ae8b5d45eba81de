#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Owns the MPE instrument that JUCE's synthesiser only refers to, so the
    instrument is built before the synthesiser base. */
struct VardexMPEInstrumentHolder
{
    juce::MPEInstrument ownedInstrument;
};

/** The instrument's MPE synthesiser: finds, steals and renders the voices, which add
    their output into the processor's six synthesiser buses. */
class VardexMPESynthesiser : private VardexMPEInstrumentHolder,
                             public juce::MPESynthesiser
{
public:
    VardexMPESynthesiser();
    ~VardexMPESynthesiser() override;

    void setMainScreenFlag (const bool* flag) noexcept { mainScreenFlag = flag; }
    void setBuses (float* const* busPointers) noexcept;
    void prepare (double sampleRate, int blockSize);

    /** The block's host position for tempo-synced modulators, or null. */
    void setHostPosition (const juce::AudioPlayHead::CurrentPositionInfo* position) noexcept { hostPosition = position; }
    /** True while at least one note is held (read by the racks' trance gates). */
    bool areNotesHeld() const noexcept { return ownedInstrument.getNumPlayingNotes() > 0; }
    /** The per-sample modulation of a matrix destination for the current block, or
        null while no row routes to it. */
    const float* getDestinationBuffer (int /*destination*/) const noexcept { return nullptr; }

private:
    const juce::AudioPlayHead::CurrentPositionInfo* hostPosition = nullptr;
    const bool* mainScreenFlag = nullptr;
    float* buses[6] {};
};

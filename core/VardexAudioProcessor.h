#pragma once

#include "core/QuixAudioProcessor.h"
#include "engine/VardexMPESynthesiser.h"
#include "engine/SampleSource.h"
#include "engine/StepSequencer.h"
#include "effects/VardexEffectRack.h"
#include "effects/Overdrive.h"
#include "effects/HalvernLimiter.h"
#include "effects/LevelMeter.h"

/** The instrument: owns the synthesiser, the six synthesiser buses, both effect
    racks, the sample source, the step sequencer, the master overdrive and the output
    limiter, and runs them in the audio callback. */
class VardexAudioProcessor : public calvet::QuixAudioProcessor
{
public:
    static constexpr int busSize = 4096;
    static constexpr int numBuses = 6;

    VardexAudioProcessor();
    ~VardexAudioProcessor() override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;

    void stateLoaded() override;

    VardexMPESynthesiser& getSynthesiser() noexcept { return synthesiser; }
    VardexEffectRack& getEffectRack (int index) noexcept { return index == 0 ? effectRack1 : effectRack2; }
    StepSequencer& getStepSequencer() noexcept { return stepSequencer; }

    bool mainScreenOpen = false;
    bool sequencerLock = false;
    int rack1Source = 2;
    int rack2Source = 1;

private:
    /** Renders at most busSize samples; processBlock splits longer host blocks. */
    void renderChunk (float* outLeft, float* outRight, int startSample, int numSamples, juce::MidiBuffer& midi);

    alignas (16) float buses[numBuses][busSize] {};
    VardexMPESynthesiser synthesiser;
    VardexEffectRack effectRack1, effectRack2;
    SampleSource sampleSource;
    LevelMeter* levelMeter = nullptr;
    std::unique_ptr<LevelMeter> ownedLevelMeter;
    StepSequencer stepSequencer { nullptr };
    Overdrive masterOverdrive;
    HalvernLimiter outputLimiter;

    juce::MidiBuffer chunkMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardexAudioProcessor)
};

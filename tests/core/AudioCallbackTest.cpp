/*
 * Renders blocks through a full processor and compares the output buffer, the tempo record and the
 * held notes with values worked out by hand. The limiter and overdrive tests call their stage
 * directly, while the others go through render and so through processBlock. With no notes playing
 * the synthesiser buses are silent, so the constant a probe adds shows which bus its rack read and
 * how often the result reached the output. prepareToPlay comes before any rendering or limiting,
 * because the sample rate sets the expected release.
 */
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include <cmath>
#include <limits>

namespace AudioCallbackTests
{

namespace
{
struct TestPlayHead : juce::AudioPlayHead
{
    // Read afresh at each getPosition() call, so a test can change the tempo between blocks
    // without setting the play head again.
    juce::AudioPlayHead::PositionInfo info;
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override { return info; }
};

/** An effect that records what it was given and adds a constant, so a rack's input
    and how often it ran show in the output. */
struct ProbeEffect : calvet::AudioComponent
{
    // addProbe switches off the effects already in the rack but does not touch the probe, so the
    // probe switches itself on.
    explicit ProbeEffect (float added) : offset (added) { setEnabled (true); }
    void processStereo (float* left, float* right, int numSamples) override
    {
        // Counts calls, not samples: a block handed over in two pieces would count as 2.
        ++calls;
        lastLeft = left;
        lastRight = right;
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += offset;
            right[i] += offset;
        }
    }
    float offset;
    int calls = 0;
    // Kept to compare addresses with the bus pointers; the tests do not read samples through them.
    const float* lastLeft = nullptr;
    const float* lastRight = nullptr;
};

ProbeEffect* addProbe (VardexEffectRack& rack, float offset)
{
    for (int i = 0; i < rack.getNumEffects(); ++i)
        if (auto* effect = rack.getEffect (i))
            effect->setEnabled (false);
    auto* probe = new ProbeEffect (offset);
    // Added after the loop, which would otherwise switch the probe off too. The order string is
    // then the probe's own index: a rack of three effects grows to four and gets "3".
    rack.addEffect ("Probe", probe);
    // Run the probe first; the rack's own effects are all off.
    if (rack.order != nullptr)
        rack.order->setFromString (juce::String (rack.getNumEffects() - 1));
    return probe;
}

void render (VardexAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processor.processBlock (buffer, midi);
}

// The share of the excess over the threshold that remains after one sample. At 48000 Hz it is
// exp(-0.5 / 48000), about 0.9999896; a whole second of samples leaves exp(-0.5), about 0.61.
double releaseCoefficient (double sampleRate) { return std::exp (-500.0 / (1000.0 * sampleRate)); }
}

//==============================================================================
TEST (AudioCallback, PeakLimiterHasInstantAttackAndReleasesTowardsTheThreshold)
{
    VardexAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const double r = releaseCoefficient (48000.0);

    // Silence stays exactly silent.
    float zeroLeft[4] {}, zeroRight[4] {};
    processor.applyOutputLimiter (zeroLeft, zeroRight, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (zeroLeft[i] + zeroRight[i], 0.0f);

    // A peak of 2 is cut to 1 at once; later samples are scaled by 1/env while env
    // falls back towards the threshold.
    float left[3] = { 2.0f, 0.5f, 0.0f }, right[3] = { 2.0f, 0.5f, 0.0f };
    processor.applyOutputLimiter (left, right, 3);
    EXPECT_FLOAT_EQ (left[0], 1.0f);
    EXPECT_FLOAT_EQ (right[0], 1.0f);
    // The first sample put the envelope at 2, an excess of 1 over the threshold. One release step
    // leaves about 1.9999896, so the 0.5 that follows comes out near 0.25 although it is below the
    // threshold itself.
    double env = (2.0 - 1.0) * r + 1.0;
    EXPECT_FLOAT_EQ (left[1], (float) (0.5 / env));
    EXPECT_EQ (left[2], 0.0f);

    // The envelope carries over to the next block (one release step per sample).
    env = (env - 1.0) * r + 1.0;
    // Two steps are due: one for the silent third sample, which moves the envelope although its
    // output is 0, and one for the first sample of the next block.
    env = (env - 1.0) * r + 1.0;
    float nextLeft[1] = { 0.9f }, nextRight[1] = { -0.9f };
    processor.applyOutputLimiter (nextLeft, nextRight, 1);
    EXPECT_FLOAT_EQ (nextLeft[0], (float) (0.9 / env));
    EXPECT_FLOAT_EQ (nextRight[0], (float) (-0.9 / env));
    // 0.9 is below the threshold, so a limiter that started afresh with each block would pass it
    // unchanged.
    EXPECT_LT (nextLeft[0], 0.9f);
}

TEST (AudioCallback, LouderChannelSetsTheCommonLimiterGain)
{
    VardexAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    // The louder sample is negative, so the peak has to come from absolute values: the larger of
    // 0.5 and 1.5 divides both channels, which keeps their balance.
    float left[1] = { 0.5f }, right[1] = { -1.5f };
    processor.applyOutputLimiter (left, right, 1);
    EXPECT_FLOAT_EQ (left[0], 0.5f / 1.5f);
    EXPECT_FLOAT_EQ (right[0], -1.0f);
}

TEST (AudioCallback, MasterOverdriveShapesOnlyAboveUnityDrive)
{
    VardexAudioProcessor processor;
    auto& overdrive = processor.getMasterOverdrive();
    EXPECT_FLOAT_EQ (overdrive.drive, 1.0f);

    struct Case { float drive, in, out; };
    // Above a drive of 1 the result is tanh (drive * in), so 0.7 at drive 2 gives tanh (1.4),
    // about 0.885. At drive 1 the sample must pass unchanged, not as tanh (0.7), about 0.604.
    const Case cases[] = {
        { 1.0f, 0.7f, 0.7f },
        { 1.0f, 0.0f, 0.0f },
        { 2.0f, 0.7f, std::tanh (1.4f) },
        { 2.0f, -0.3f, std::tanh (-0.6f) },
        { 4.0f, 0.0f, 0.0f },
    };
    for (auto& c : cases)
    {
        overdrive.drive = c.drive;
        float left[1] = { c.in }, right[1] = { -c.in };
        processor.applyMasterOverdrive (left, right, 1);
        EXPECT_FLOAT_EQ (left[0], c.out) << c.drive << " " << c.in;
        EXPECT_FLOAT_EQ (right[0], -c.out) << c.drive << " " << c.in;
    }
}

//==============================================================================
TEST (AudioCallback, RackSourcesRouteTheBusPairsIntoTheOutput)
{
    constexpr int n = 64;
    enum : int { none = -1, output = -2 };
    struct Case { int rack1Source, rack2Source, rack1Bus, rack2Bus; float out; };
    const float a = 0.01f, b = 0.1f; // what rack 1 and rack 2 add
    // Rack 2's source numbers sit one above rack 1's: the sum is 1 for rack 1 but 2 for rack 2. In
    // case 2/3 rack 1 raises the filter 1 bus to 0.01 and adds it to the output; rack 2 raises the
    // same bus to 0.11 and adds that, giving 0.12. In case 1/5 rack 2 works on the output itself,
    // so 0.01 becomes 0.11.
    const Case cases[] = {
        { 1, 1, VardexAudioProcessor::sumLeft, none, a },
        { 2, 1, VardexAudioProcessor::filter1Left, none, a },
        { 3, 1, VardexAudioProcessor::filter2Left, none, a },
        { 2, 2, VardexAudioProcessor::filter1Left, VardexAudioProcessor::sumLeft, a + b },
        { 2, 3, VardexAudioProcessor::filter1Left, VardexAudioProcessor::filter1Left, a + (a + b) }, // processed and added twice
        { 1, 2, VardexAudioProcessor::sumLeft, VardexAudioProcessor::sumLeft, a + (a + b) },
        { 3, 4, VardexAudioProcessor::filter2Left, VardexAudioProcessor::filter2Left, a + (a + b) },
        { 1, 5, VardexAudioProcessor::sumLeft, output, a + b }, // in series on the output
        { 0, 5, none, output, b },
        { 4, 1, none, none, 0.0f },
        { 2, 6, VardexAudioProcessor::filter1Left, none, a },
        { 2, 0, VardexAudioProcessor::filter1Left, none, a },
    };

    for (auto& c : cases)
    {
        // A new processor for each case starts the call counts at 0 and leaves nothing in the
        // buses from the case before.
        VardexAudioProcessor processor;
        processor.prepareToPlay (48000.0, n);
        auto* probe1 = addProbe (processor.getEffectRack (0), a);
        auto* probe2 = addProbe (processor.getEffectRack (1), b);
        processor.rack1Source = c.rack1Source;
        processor.rack2Source = c.rack2Source;

        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        render (processor, buffer, midi);

        const auto expectBus = [&] (ProbeEffect* probe, int bus, const char* rack)
        {
            // A rack without a source must not run at all; running it and dropping the result
            // would fail here.
            if (bus == none)
            {
                EXPECT_EQ (probe->calls, 0) << rack << " " << c.rack1Source << "/" << c.rack2Source;
                return;
            }
            ASSERT_EQ (probe->calls, 1) << rack << " " << c.rack1Source << "/" << c.rack2Source;
            const float* left = bus == output ? buffer.getReadPointer (0) : processor.getSynthesiserBus (bus);
            const float* right = bus == output ? buffer.getReadPointer (1) : processor.getSynthesiserBus (bus + 1);
            EXPECT_EQ (probe->lastLeft, left) << rack << " " << c.rack1Source << "/" << c.rack2Source;
            EXPECT_EQ (probe->lastRight, right) << rack << " " << c.rack1Source << "/" << c.rack2Source;
        };
        expectBus (probe1, c.rack1Bus, "rack 1");
        expectBus (probe2, c.rack2Bus, "rack 2");

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), c.out) << c.rack1Source << "/" << c.rack2Source;
            EXPECT_FLOAT_EQ (buffer.getSample (ch, n - 1), c.out) << c.rack1Source << "/" << c.rack2Source;
        }
    }
}

//==============================================================================
TEST (AudioCallback, HostTempoReachesTheTempoRecordOnlyWhenItChanges)
{
    VardexAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& tempo = processor.getPluginState().tempo;
    // Clears whatever set-up may have left pending, so the change seen after the first block comes
    // from the play head.
    tempo.announcePendingChange();

    TestPlayHead head;
    head.info.setBpm (140.0);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
    head.info.setIsPlaying (true);
    processor.setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    render (processor, buffer, midi);

    EXPECT_DOUBLE_EQ (tempo.getBpm(), 140.0);
    EXPECT_DOUBLE_EQ (tempo.getMinutesPerBeat(), 1.0 / 140.0);
    EXPECT_EQ (tempo.getNumerator(), 6);
    EXPECT_EQ (tempo.getDenominator(), 8);
    EXPECT_TRUE (tempo.hasPendingChange());

    // Announcing clears the mark; a second block with the same 140 and 6/8 must not set it again.
    tempo.announcePendingChange();
    render (processor, buffer, midi);
    EXPECT_FALSE (tempo.hasPendingChange());

    // A host that reports a tempo of 0 (or none it can use) keeps the last one.
    for (double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        head.info.setBpm (bad);
        render (processor, buffer, midi);
        EXPECT_DOUBLE_EQ (tempo.getBpm(), 140.0) << bad;
        EXPECT_FALSE (tempo.hasPendingChange()) << bad;
        // The transport is playing but no note is, so a NaN tempo that leaked into the audio would
        // show up here.
        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    }

    // Without a play head the record keeps its values.
    processor.setPlayHead (nullptr);
    render (processor, buffer, midi);
    EXPECT_DOUBLE_EQ (tempo.getBpm(), 140.0);
    EXPECT_EQ (tempo.getNumerator(), 6);
}

TEST (AudioCallback, LongHostBlocksDeliverEveryMidiEventInOrder)
{
    // A note released in a later run than it started must end; a note started in
    // the last run must sound. Events past the first 4096 samples would otherwise
    // be lost or land at the wrong place.
    struct Case { int blockSize, onAt, offAt; bool heldAfterwards; };
    const Case cases[] = {
        { 8192, 100, 5000, false },
        { 8192, 4095, 4096, false },
        { 8192, 5000, 100, true },   // the release comes first, the note stays
        { 16384, 12000, 16383, false },
        { 16384, 16383, -1, true },
        { 4096, 4095, -1, true },
    };

    for (auto& c : cases)
    {
        VardexAudioProcessor processor;
        processor.prepareToPlay (48000.0, c.blockSize);
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        juce::MidiBuffer midi;
        // A MidiBuffer keeps its events sorted by position, so in the 5000/100 case the release at
        // 100 is delivered first although it is added second.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), c.onAt);
        if (c.offAt >= 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), c.offAt);

        render (processor, buffer, midi);
        EXPECT_EQ (processor.getSynthesiser().areNotesHeld(), c.heldAfterwards) << c.blockSize << " " << c.onAt << " " << c.offAt;
        // The processor uses the events up and hands none back to the host.
        EXPECT_TRUE (midi.isEmpty());
        // Whatever the content folder holds, the block stays within full scale.
        EXPECT_LE (buffer.getMagnitude (0, c.blockSize), 1.0f);
    }
}

TEST (AudioCallback, SequencerStepFollowsTheSequencerWhileItIsOff)
{
    VardexAudioProcessor processor;
    processor.prepareToPlay (44100.0, 128);
    // A value the block has to overwrite: the published step is the sequencer's current step less
    // one.
    processor.getPluginState().sequencerStep = 7;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    render (processor, buffer, midi);
    EXPECT_EQ (processor.getPluginState().sequencerStep.load(), processor.getStepSequencer().getCurrentStep() - 1);
}

} // namespace AudioCallbackTests

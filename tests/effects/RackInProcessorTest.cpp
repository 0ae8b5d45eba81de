/*
 * Checks the path from a host parameter through the processor's state into the effects of either
 * rack, then drives a level meter by hand. Pushed samples gather into a block that becomes
 * readable once the next push begins. Listeners get its peaks from timerCallback, called directly
 * here so no message loop is needed, while getDisplayRms can be read at any moment.
 */
#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"
#include "effects/LevelMeter.h"
#include <gtest/gtest.h>

namespace RackInProcessorTests
{

TEST (RackInProcessor, HostParametersReachBothRacks)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();

    struct Case { const char* id; int rack; std::function<bool (VardexEffectRack&)> check; };
    // The prefix picks the rack: efRa is rack 0 and efRa2 is rack 1. Each check expects the effect
    // of a normalised 1, which switches an effect on (even for the id ending in DisOff), picks the
    // last algorithm or takes the delay speed above 59.
    const Case cases[] = {
        { "efRareOn", 0, [] (VardexEffectRack& r) { return r.reverb->isEnabled(); } },
        { "efRa2mDisOff", 1, [] (VardexEffectRack& r) { return r.distortion->isEnabled(); } },
        { "efRa2verbAlgo", 1, [] (VardexEffectRack& r) { return r.reverb->getSelectedAlgorithm() == calvet::MultiReverb::convolution; } },
        { "efRadSpeed", 0, [] (VardexEffectRack& r) { return r.delay->speed > 59.0f; } },
    };

    for (const auto& c : cases)
    {
        auto* parameter = state.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // The check follows at once, so the change has to reach the rack before setValue returns.
        parameter->setValue (1.0f);
        EXPECT_TRUE (c.check (processor.getEffectRack (c.rack))) << c.id;
    }

    // The order the state keeps is the one the rack runs.
    EXPECT_EQ (processor.getEffectRack (0).order, state.getEffectRackOrder ("efRa"));
    EXPECT_NE (processor.getEffectRack (0).gate->stepLevels, nullptr);
}

TEST (LevelMeter, HandsOverCompletedBlocksAsPeaks)
{
    struct Recorder : LevelMeter::Listener
    {
        Recorder (juce::Array<std::pair<float, float>>* l, int t, juce::Array<int>* o) : log (l), tag (t), order (o) {}
        juce::Array<std::pair<float, float>>* log;
        int tag;
        juce::Array<int>* order;
        void levelsChanged (float l, float r) override { log->add ({ l, r }); order->add (tag); }
    };

    LevelMeter meter ("Meter");
    juce::Array<std::pair<float, float>> log;
    juce::Array<int> order;
    Recorder a (&log, 1, &order), b (&log, 2, &order);
    meter.addListener (&a);
    meter.addListener (&b);
    // Adding a listener twice must neither register it again nor move it, and null is ignored. The
    // log therefore gets two entries, and the order 2, 1 shows that the latest added is called
    // first.
    meter.addListener (&a);
    meter.addListener (nullptr);

    std::vector<float> left (128, 0.1f), right (128, 0.2f);
    left[5] = -0.8f;
    right[9] = 0.3f;
    meter.pushSamples (left.data(), right.data(), 128);
    meter.timerCallback();
    EXPECT_TRUE (log.isEmpty()) << "a block is handed over only when the next one starts";

    meter.pushSamples (left.data(), right.data(), 1);
    meter.timerCallback();
    ASSERT_EQ (log.size(), 2);
    EXPECT_FLOAT_EQ (log[0].first, 0.8f);
    EXPECT_FLOAT_EQ (log[0].second, 0.3f);
    EXPECT_EQ (order, juce::Array<int> ({ 2, 1 }));
}

// The rainbow colours read the mean RMS of the newest block at any time: before any block
// it is silence, a block the meter already reduced still counts, and a new block replaces it.
TEST (LevelMeter, DisplayRmsIsTheNewestBlockWithoutWaiting)
{
    LevelMeter meter ("Meter");
    EXPECT_EQ (meter.getDisplayRms(), 0.0f);

    std::vector<float> left (128, 0.5f), right (128, -0.25f);
    meter.pushSamples (left.data(), right.data(), 128);
    EXPECT_EQ (meter.getDisplayRms(), 0.0f) << "the block is handed over only when the next one starts";

    meter.pushSamples (left.data(), right.data(), 1);
    // RMS ignores sign: (0.5 + 0.25) / 2 = 0.375.
    EXPECT_FLOAT_EQ (meter.getDisplayRms(), 0.375f);
    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.getDisplayRms(), 0.375f) << "the meter's own reading leaves the last level";

    // The next block still starts with one loud sample; the one after is silent.
    std::vector<float> silence (128, 0.0f);
    // This push hands over the block holding the loud sample, so the level stays above zero; the
    // push after it hands over pure silence.
    meter.pushSamples (silence.data(), silence.data(), 128);
    EXPECT_GT (meter.getDisplayRms(), 0.0f);
    meter.timerCallback();
    meter.pushSamples (silence.data(), silence.data(), 128);
    EXPECT_FLOAT_EQ (meter.getDisplayRms(), 0.0f);
}

} // namespace RackInProcessorTests

// A parameter's range switched on the audio thread (a value callback swapping the delay
// speed's type when the host automates its sync switch) while the message thread binds a slider to it and reads it: every read is one whole
// range, and (run under ThreadSanitizer with the other cases that edit while rendering) no
// read races with the switch.
#include <gtest/gtest.h>
#include "core/ParameterType.h"
#include "core/QuixAudioParameter.h"
#include <atomic>
#include <thread>

namespace ParameterRangeWhileRenderingTests
{
namespace
{
/** A type whose range is the one given: 0..1 for every type the instrument has, so that a
    torn read shows here as a range that none of the switches set. */
struct RangedType : calvet::ParameterType
{
    RangedType (float start, float end) { range = { start, end, 1.0f, 1.0f }; }
    juce::String getTextFor (float v) const override { return juce::String (getRealValueFor (v)); }
    float getRealValueFor (float v) const override { return range.convertFrom0to1 (v); }
    float getNormalisedForText (const juce::String& text) const override { return range.convertTo0to1 (text.getFloatValue()); }
};

bool isOneOfTheSwitchedRanges (const juce::NormalisableRange<float>& r)
{
    return (r.start == 10.0f && r.end == 20.0f) || (r.start == -300.0f && r.end == -100.0f)
           || (r.start == 0.0f && r.end == 1.0f); // the range it was built with
}
} // namespace

TEST (ParameterRangeWhileRendering, ASliderBoundWhileTheAudioThreadSwitchesTheRangeReadsOneWholeRange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    calvet::QuixAudioParameter speed ("s", "Speed", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    std::atomic<bool> stop { false };
    std::atomic<int> switches { 0 };

    std::thread audio ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            speed.setParameterType (i % 2 == 0 ? new RangedType (10.0f, 20.0f) : new RangedType (-300.0f, -100.0f));
            ++switches;
        }
    });

    juce::Slider slider;
    int torn = 0, reads = 0;
    while (switches.load() < 4000 || reads < 4000)
    {
        speed.attachSlider (&slider);
        const auto r = speed.getRange();
        torn += isOneOfTheSwitchedRanges (r) ? 0 : 1;
        // The message thread retires the types switched away from, as its update does.
        if (++reads % 64 == 0)
            speed.flushPendingUpdate();
    }
    stop.store (true);
    audio.join();
    speed.detachControls();
    speed.flushPendingUpdate();

    EXPECT_EQ (torn, 0) << "of " << reads << " reads";
}
} // namespace ParameterRangeWhileRenderingTests

#pragma once

// For the tests that restore a state: its oscillator tables load in the background, and a
// save or a look at what plays is only meaningful once those loads have ended.
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include <vector>

namespace vardextest
{
/** True while a table of the instance ("o1Tab", "o2Tab") loads in the background. */
inline bool tablesLoading (VardexAudioProcessor& processor)
{
    for (auto* id : { "o1Tab", "o2Tab" })
        if (auto* table = dynamic_cast<calvet::MultiBandlimitedWavetable*> (processor.getPluginState().getWavetable (id)))
            if (table->isLoading())
                return true;
    return false;
}

/** Pumps the message loop (a background load hands its frames over on it) until no table of
    the instance loads; false when one still loads after timeoutMs. */
inline bool waitForTableLoads (VardexAudioProcessor& processor, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (! tablesLoading (processor))
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

/** The samples a wave plays: every frame's tables (a single-cycle wave: its tables). */
inline std::vector<float> playedSamples (calvet::Wavetable& wave)
{
    std::vector<float> samples;
    auto append = [&samples] (calvet::Wavetable& w)
    {
        const auto* b = dynamic_cast<calvet::BandlimitedWavetable*> (&w);
        const size_t count = b != nullptr ? b->getStorageBytes() / sizeof (float) : (size_t) w.getLength();
        samples.insert (samples.end(), w.getData(), w.getData() + count);
    };
    if (! wave.isMultiFrame())
        append (wave);
    for (int i = 0; i < wave.getNumFrames(); ++i)
        if (auto* frame = wave.getFrame (i))
            append (*frame);
    return samples;
}

/** What a wave of the processor's kind plays once it loaded file (a table: a ".wt" folder). */
inline std::vector<float> samplesOfFile (const juce::File& file, bool table)
{
    if (table)
    {
        calvet::MultiBandlimitedWavetable wave ("o1Tab");
        wave.loadFromFile (file, false);
        return playedSamples (wave);
    }
    calvet::BandlimitedWavetable wave ("l1Wa", 4096);
    wave.loadFromFile (file, false);
    return playedSamples (wave);
}
} // namespace vardextest

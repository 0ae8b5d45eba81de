#pragma once

// For the tests that restore a state: its oscillator tables load in the background, and a
// save or a look at what plays is only meaningful once those loads have ended.
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"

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
} // namespace vardextest

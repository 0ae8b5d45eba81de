#pragma once

#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"

namespace vardextest
{
/** A long pad (attack 1.5 s, decay 1 s to 0.6, release 3.5 s) loaded into state: its points lie
    apart on the main screen's amplitude display, so each can be grabbed on its own. Saved as
    an older version saved it, its four amplitude parameters hold the values of those times. */
inline void loadLongPad (calvet::PluginState& state)
{
    VardexAudioProcessor source;
    auto xml = source.getPluginState().createXml();
    auto* shape = xml->getChildByName ("maEn");
    shape->setAttribute ("times", "0,1.5,0,1,3.5");
    shape->setAttribute ("amps", "0,1,1,0.6,0");
    xml->setAttribute ("envAtt", 0.0353553f);
    xml->setAttribute ("envDec", 0.158114f);
    xml->setAttribute ("envSus", 1.0f);
    xml->setAttribute ("envRel", 0.353553f);
    state.loadFromXml (*xml);
}
} // namespace vardextest

#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{

/** A name that came from a file or a saved state (a sample, preset, skin, impulse response,
    wavetable or pattern name) as the editor lays it out: whole when it has at most
    inputlimits::maxDisplayNameCharacters characters, else cut to that many with the last one
    an ellipsis. Only what is shown is cut; the name itself is kept wherever it is stored. */
juce::String displayName (const juce::String& name);

} // namespace calvet

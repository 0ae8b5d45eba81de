#pragma once

#include <juce_core/juce_core.h>

namespace vardexcontent
{
/** Writes the factory presets under presetsFolder/<category>/<name>.vardexPreset
    (categories BASS, LEAD, PAD, PLUCK); returns 0, or 1 with error set. */
int writeFactoryPresets (const juce::File& presetsFolder, juce::StringArray& written, juce::String& error);
}

#pragma once

#include <juce_core/juce_core.h>

namespace vardexfuzz
{
/** Writes the starting inputs of every target ("seed-*" files) into corpus/<target>/,
    made by the project's own writers, so a format change can regenerate them.
    Run as: vardex-fuzz-replay --write-seeds <corpus folder>. */
void writeSeeds (const juce::File& corpus);
}

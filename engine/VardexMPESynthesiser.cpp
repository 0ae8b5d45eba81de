/*
 * Builds JUCE's MPE synthesiser on the instrument held by the first base, and stores pointers to
 * six buses without copying their audio.
 */
#include "engine/VardexMPESynthesiser.h"

VardexMPESynthesiser::VardexMPESynthesiser()
    : juce::MPESynthesiser (ownedInstrument)
{
}

VardexMPESynthesiser::~VardexMPESynthesiser() = default;

void VardexMPESynthesiser::setBuses (float* const* busPointers) noexcept
{
    for (int i = 0; i < 6; ++i)
        buses[i] = busPointers[i];
}

void VardexMPESynthesiser::prepare (double sampleRate, int)
{
    setCurrentPlaybackSampleRate (sampleRate);
}

#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{

/** Modulation source numbers as the matrix rows, the routers and the editor use them. */
namespace ModulationSource
{
    enum
    {
        none = 0,
        adsr1 = 1, adsr2 = 2,
        modEnvelope1 = 3, modEnvelope2 = 4, modEnvelope3 = 5,
        lfo1 = 6, lfo2 = 7, lfo3 = 8, lfo4 = 9,
        expression1 = 10, expression8 = 17,
        macro1 = 18, macro2 = 19, macro3 = 20,
        count = 21
    };
}

/** Modulation destination numbers. Effect rack 2 follows rack 1 at an offset of 32. */
namespace ModulationDestination
{
    enum
    {
        none = 0,
        envelopeAttack = 1, envelopeDecay, envelopeSustain, envelopeRelease,
        oscAPitch = 5, oscAWavetable, oscALevel, oscAPan, oscAPhase, oscADetune, oscAStereo, oscAFilterMix,
        oscBPitch = 13, oscBWavetable, oscBLevel, oscBPan, oscBPhase, oscBDetune, oscBStereo, oscBFmAmount, oscBFilterMix,
        filter1Drive = 22, filter1Cutoff, filter1Resonance, filter1Keytrack, filter1Envelope, filter1Input,
        filter1Attack, filter1Hold, filter1Decay, filter1Sustain, filter1Release,
        filter2Drive = 33, filter2Cutoff, filter2Resonance, filter2Keytrack, filter2Envelope, filter2Input,
        filter2Attack, filter2Hold, filter2Decay, filter2Sustain, filter2Release,
        subPitch = 44, subLevel, subDrive, subFilterMix,
        sampleColour = 48, sampleLevel, sampleFilterMix,
        lfo1Level = 51, lfo2Level, lfo3Level, lfo4Level,
        lfo1Speed = 55, lfo2Speed, lfo3Speed, lfo4Speed,
        masterDrive = 59, masterPitch = 60, masterVolume = 61,
        rack1First = 62, rack2First = 94,
        perRackCount = 32,
        count = 126
    };
}

/** The 21 source names, index = source number; entry 0 "---" means none. */
juce::StringArray createModulationSourceNameList();

/** The 126 destination names, index = destination number; entry 0 "---" means none. */
juce::StringArray createModulationDestinationNameList();

} // namespace calvet

/*
 * Builds the two name lists whose positions are the source and destination numbers. The order must
 * match the enums in the header, and saved matrix rows store these numbers, so inserting or moving
 * a name would make existing rows point elsewhere.
 */
#include "engine/modulation/ModulationNames.h"

namespace calvet
{

juce::StringArray createModulationSourceNameList()
{
    juce::StringArray names { "---", "ADSR 1", "ADSR 2", "Mod Env 1", "Mod Env 2", "Mod Env 3",
                              "LFO 1", "LFO 2", "LFO 3", "LFO 4" };

    // Expression 1 to 8 land on 10 to 17, which puts the three macros at 18 to 20.
    for (int i = 1; i <= 8; ++i)
        names.add ("Expression " + juce::String (i));

    names.addArray (juce::StringArray { "Macro 1", "Macro 2", "Macro 3" });
    return names;
}

juce::StringArray createModulationDestinationNameList()
{
    juce::StringArray names { "---",
                              "Envelope Attack", "Envelope Decay", "Envelope Sustain", "Envelope Release",
                              "Osc A Pitch", "Osc A Wavetable", "Osc A Level", "Osc A Pan", "Osc A Phase",
                              "Osc A Detune", "Osc A Stereo", "Osc A Filter Mix",
                              "Osc B Pitch", "Osc B Wavetable", "Osc B Level", "Osc B Pan", "Osc B Phase",
                              "Osc B Detune", "Osc B Stereo", "Osc B FM Amount", "Osc B Filter Mix" };

    // The list holds 22 names by now, so Filter 1 starts at 22 and, with 11 parts each, Filter 2
    // at 33. "Filter 2 Cutoff" becomes 34.
    for (auto filter : { "Filter 1 ", "Filter 2 " })
        for (auto part : { "Drive", "Cutoff", "Res", "Keytrack", "Env", "Input",
                           "Attack", "Hold", "Decay", "Sustain", "Release" })
            names.add (juce::String (filter) + part);

    names.addArray (juce::StringArray { "Sub Pitch", "Sub Level", "Sub Drive", "Sub Filter Mix",
                                        "Sample Colour", "Sample Level", "Sample Filter Mix" });

    // The part is the outer loop so that the four levels (51 to 54) come before the four speeds
    // (55 to 58). The matrix treats these eight, just below 59, as one band.
    for (auto part : { " Level", " Speed" })
        for (int lfo = 1; lfo <= 4; ++lfo)
            names.add ("LFO " + juce::String (lfo) + part);

    names.addArray (juce::StringArray { "Master Drive", "Master Pitch", "Master Volume" });

    const juce::StringArray rack { "Reverb PreDelay", "Reverb Size", "Reverb Width", "Reverb Mix",
                                   "Reverb Bandwidth", "Reverb Damping", "Reverb Modulation",
                                   "Comp Input Gain", "Comp Threshold", "Comp Ratio", "Comp Attack",
                                   "Comp Release", "Comp Saturation", "Comp Makeup Gain",
                                   "Phaser Speed", "Phaser Depth", "Phaser Feedback",
                                   "Chorus PreDelay", "Chorus Speed", "Chorus Depth", "Chorus Mix",
                                   "Delay Speed", "Delay Feedback", "Delay Damping", "Delay Mix",
                                   "Panner Speed", "Panner Depth",
                                   "Trance Gate Smooth", "Trance Gate Steps", "Trance Gate Speed",
                                   "Distortion Amount", "Distortion Mix" };
    names.addArray (rack);

    // The second rack repeats the 32 names in the same order, which keeps the offset constant:
    // "Reverb Mix" is 65 and "Reverb Mix 2" is 97.
    for (auto& name : rack)
        names.add (name + " 2");

    return names;
}

} // namespace calvet

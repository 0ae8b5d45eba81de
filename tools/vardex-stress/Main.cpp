// vardex-stress: loads a built plug-in as a DAW does and drives it the way hosts do at
// their worst: parameter automation from two threads while notes play, state restores
// and preset loads while another thread processes, odd block sizes and sample-rate
// changes, long silence after the notes, the editor opened and closed while it plays.
//
//   vardex-stress --scenario NAME [--plugin PATH] [--seconds S] [--seed N] [--states FOLDER]
//                 [--editor-openings N]
//   scenarios: parameters, state-load, blocks-and-rates, silence, editor
#include "StressHost.h"
#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    vardexstress::Options options;
    juce::String error;
    if (! vardexstress::parseArguments (args, options, error))
    {
        std::cerr << "vardex-stress: " << error << std::endl;
        return 2;
    }

    vardexstress::prepareXlibAsAHost();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return vardexstress::runScenario (options);
}

// vardex-stress: loads a built plug-in as a DAW does and drives it the way hosts do at
// their worst (see the usage text in StressHost.cpp).
#include "StressHost.h"
#include "tools/common/CommandLine.h"
#include "tools/host/AudioThreadMonitor.h"
#include <iostream>

int main (int argc, char* argv[])
{
    const auto args = vardextools::argumentsOf (argc, argv);

    if (vardextools::asksForHelp (args))
        return vardextools::printUsage (vardexstress::usage);

    vardexstress::Options options;
    juce::String error;
    if (! vardexstress::parseArguments (args, options, error))
        return vardextools::argumentError ("vardex-stress", error);

    vardexhost::audiothread::prepare();

    vardexstress::prepareXlibAsAHost();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return vardexstress::runScenario (options);
}

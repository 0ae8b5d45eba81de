// vardex-render: loads a built plug-in as a DAW does and renders audio through it.
#include "RenderHost.h"
#include "tools/common/CommandLine.h"
#include "tools/host/AudioThreadMonitor.h"
#include <iostream>

// Parses the command line, runs the render host once and returns its status as the exit code,
// printing the error text to stderr when that status is not zero.
int main (int argc, char* argv[])
{
    const auto args = vardextools::argumentsOf (argc, argv);

    if (args.isEmpty() || vardextools::asksForHelp (args))
        return vardextools::printUsage (vardexrender::usage);

    vardexrender::Options options;
    juce::String error;
    if (! vardexrender::parseArguments (args, options, error))
        return vardextools::argumentError ("vardex-render", error);

    vardexhost::audiothread::prepare();

    int status = 0;
    {
        // The inner scope shuts JUCE down before the message is printed and main returns.
        juce::ScopedJuceInitialiser_GUI juceInit;
        status = vardexrender::runHost (options, error);
    }

    if (status != 0)
        std::cerr << "vardex-render: " << error << std::endl;
    return status;
}

// vardex-render: loads a built plug-in as a DAW does and renders audio through it.
#include "RenderHost.h"
#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    vardexrender::Options options;
    juce::String error;
    if (! vardexrender::parseArguments (args, options, error))
    {
        std::cerr << "vardex-render: " << error << std::endl;
        return 2;
    }

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        status = vardexrender::runHost (options, error);
    }

    if (status != 0)
        std::cerr << "vardex-render: " << error << std::endl;
    return status;
}

// vardex-snapshot: writes a PNG of the editor (or one of its pages) as a user would
// see it, with no display needed. See docs/ARCHITECTURE.md, "Seeing the editor".
#include "tools/vardex-snapshot/SnapshotTool.h"
#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    snapshot::Options options;
    juce::String error;
    if (! snapshot::parseArguments (args, options, error))
    {
        std::cerr << "vardex-snapshot: " << error << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return snapshot::run (options);
}

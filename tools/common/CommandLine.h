#pragma once

#include <juce_core/juce_core.h>
#include <iostream>

/** The command-line conventions every tool of the project follows: "--help" prints the
    tool's usage and exits 0; an argument the tool cannot use gives one line naming it and
    a pointer to "--help", exit status 2. Each tool keeps one usage text, which
    docs/ARCHITECTURE.md and the README copy verbatim. */
namespace vardextools
{
/** The arguments after the program's name, read as UTF-8. */
inline juce::StringArray argumentsOf (int argc, const char* const* argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return args;
}

inline bool asksForHelp (const juce::StringArray& args)
{
    return args.contains ("--help") || args.contains ("-h");
}

inline int printUsage (const char* usage)
{
    std::cout << usage << std::flush;
    return 0;
}

inline int argumentError (const char* tool, const juce::String& error)
{
    std::cerr << tool << ": " << error << " (see " << tool << " --help)" << std::endl;
    return 2;
}
} // namespace vardextools

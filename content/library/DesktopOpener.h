#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** Opens folders and the online manual with the desktop's default handler.

    JUCE's own "open" on Linux runs a shell command built from the path, so a folder named
    with quotes, "$(...)" or backticks would run code: here "xdg-open" is started with an
    argument vector and no shell sees the path. */
namespace DesktopOpener
{
/** Starts a program with an argument vector (argv[0] is the program); returns whether it
    started. Tests replace it to see what would be run. */
using Launcher = std::function<bool (const juce::StringArray& argv)>;

/** Replaces the launcher (an empty one restores the real one); returns the previous one. */
Launcher setLauncher (Launcher replacement);

/** The address of the online user manual: a constant, never taken from settings or content. */
const juce::String& manualAddress();

/** Opens an existing folder in the file browser; anything else is refused (false). */
bool openFolder (const juce::File& folder);

/** Opens the folder that holds file, with the file's own folder shown. */
bool revealFile (const juce::File& file);

/** Opens the online user manual in the default web browser. */
bool openManual();
} // namespace DesktopOpener

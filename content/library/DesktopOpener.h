#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** Opens folders and the online manual with the desktop's default handler.

    JUCE's own "open" on Linux runs a shell command built from the path, so a folder named
    with quotes, "$(...)" or backticks would run code: here "xdg-open" is started with an
    argument vector and no shell sees the path.

    The opener runs on its own and may take a while; whether it managed is known only when
    it ends. It is reaped then, and when it could not be started or ended with failure a
    message says what could not be opened. Call these on the message thread. */
namespace DesktopOpener
{
/** Told once, on the message thread, whether the program started and ended with success. */
using Finished = std::function<void (bool succeeded)>;

/** Starts a program with an argument vector (argv[0] is the program) and calls finished
    once, later, on the message thread: with false at once when it could not be started,
    else with how it ended. Tests replace it to see what would be run. */
using Launcher = std::function<void (const juce::StringArray& argv, Finished finished)>;

/** Replaces the launcher (an empty one restores the real one); returns the previous one. */
Launcher setLauncher (Launcher replacement);

/** Replaces the message box that says what could not be opened (tests); empty restores it. */
using AlertHook = std::function<void (const juce::String& title, const juce::String& message)>;
void setAlertHook (AlertHook hook);

/** The address of the online user manual: a constant, never taken from settings or content. */
const juce::String& manualAddress();

/** Opens an existing folder in the file browser; anything else is refused (false). A failure
    of the opener itself is reported in a message naming the folder. */
bool openFolder (const juce::File& folder);

/** Opens the folder that holds file, with the file's own folder shown. */
bool revealFile (const juce::File& file);

/** Opens the online user manual in the default web browser; a failure names the address. */
bool openManual();
} // namespace DesktopOpener

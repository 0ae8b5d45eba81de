#include "content/library/DesktopOpener.h"
#include <vector>
#include <memory>

namespace DesktopOpener
{
namespace
{
bool startDetached (const juce::StringArray& argv)
{
    // Finished openers are reaped on the next start, so none is left as a zombie for long.
    static std::vector<std::unique_ptr<juce::ChildProcess>> running;
    running.erase (std::remove_if (running.begin(), running.end(),
                                   [] (const auto& p) { return ! p->isRunning(); }),
                   running.end());

    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (argv, 0))
        return false;
    running.push_back (std::move (process));
    return true;
}

Launcher& launcher()
{
    static Launcher current = startDetached;
    return current;
}
} // namespace

Launcher setLauncher (Launcher replacement)
{
    auto previous = launcher();
    launcher() = replacement ? std::move (replacement) : Launcher (startDetached);
    return previous;
}

const juce::String& manualAddress()
{
    static const juce::String address ("https://halvernaudio.com/vardex/manual");
    return address;
}

bool openFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return false;
    return launcher() (juce::StringArray { "xdg-open", folder.getFullPathName() });
}

bool revealFile (const juce::File& file)
{
    if (! file.exists())
        return false;
    return openFolder (file.getParentDirectory());
}

bool openManual()
{
    return launcher() (juce::StringArray { "xdg-open", manualAddress() });
}
} // namespace DesktopOpener

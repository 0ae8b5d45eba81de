#include "content/library/DesktopOpener.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace DesktopOpener
{
namespace
{
/** Watches the openers started: each is reaped as soon as it ends, so none stays a zombie,
    and its caller is told how it ended. Polled on the message thread, which never waits
    for an opener (xdg-open may keep running while it starts a browser). */
class Reaper : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~Reaper() override
    {
        // Deleted as JUCE shuts down: no caller is left to tell, so only what has ended is
        // collected (an opener still running then cannot be waited for here).
        for (const auto& child : children)
        {
            int status = 0;
            waitpid (child.pid, &status, WNOHANG);
        }
        clearSingletonInstance();
    }

    void watch (pid_t pid, Finished finished)
    {
        children.push_back ({ pid, std::move (finished) });
        if (! isTimerRunning())
            startTimer (50);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Reaper)

private:
    struct Child
    {
        pid_t pid;
        Finished finished;
    };

    void timerCallback() override
    {
        // Those that ended are taken out before anyone is told, as a reply may start another.
        std::vector<std::pair<Finished, bool>> ended;
        for (auto it = children.begin(); it != children.end();)
        {
            int status = 0;
            const auto r = waitpid (it->pid, &status, WNOHANG);
            if (r == 0 || (r < 0 && errno == EINTR))
            {
                ++it;
                continue;
            }
            // Not our child any more (a host that ignores SIGCHLD has it reaped by the system):
            // how it ended is unknown, so nothing is said.
            const bool succeeded = r != it->pid || (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            ended.emplace_back (std::move (it->finished), succeeded);
            it = children.erase (it);
        }
        if (children.empty())
            stopTimer();

        for (auto& [finished, succeeded] : ended)
            if (finished)
                finished (succeeded);
    }

    std::vector<Child> children;
};

JUCE_IMPLEMENT_SINGLETON (Reaper)

void startDetached (const juce::StringArray& arguments, Finished finished)
{
    // posix_spawnp reports a program it cannot run at once (a fork and exec would only tell
    // through the child's exit status). Its output goes nowhere, as the host's terminal is
    // no place for it.
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const int spawned = arguments.isEmpty() ? ENOENT : posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        juce::MessageManager::callAsync ([finished = std::move (finished)] { if (finished) finished (false); });
    else
        Reaper::getInstance()->watch (pid, std::move (finished));
}

Launcher& launcher()
{
    static Launcher current = startDetached;
    return current;
}

AlertHook& alertHook()
{
    static AlertHook hook;
    return hook;
}

void reportCouldNotOpen (const juce::String& what)
{
    const juce::String title ("Could not open");
    const auto message = "\"" + what + "\" could not be opened: the desktop's opener (xdg-open) is not installed, "
                         "or it found no program for it.";
    if (alertHook())
        alertHook() (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

/** Hands what (a folder's path or an address) to the desktop's opener; says so when that fails. */
bool handToOpener (const juce::String& what)
{
    launcher() (juce::StringArray { "xdg-open", what }, [what] (bool succeeded)
    {
        if (! succeeded)
            reportCouldNotOpen (what);
    });
    return true;
}
} // namespace

Launcher setLauncher (Launcher replacement)
{
    auto previous = launcher();
    launcher() = replacement ? std::move (replacement) : Launcher (startDetached);
    return previous;
}

void setAlertHook (AlertHook hook) { alertHook() = std::move (hook); }

const juce::String& manualAddress()
{
    static const juce::String address ("https://halvernaudio.com/vardex/manual");
    return address;
}

bool openFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return false;
    return handToOpener (folder.getFullPathName());
}

bool revealFile (const juce::File& file)
{
    if (! file.exists())
        return false;
    return openFolder (file.getParentDirectory());
}

bool openManual()
{
    return handToOpener (manualAddress());
}
} // namespace DesktopOpener

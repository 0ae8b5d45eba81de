/*
 * Runs a test case that needs a screen in a second process of this same program under xvfb-run,
 * and pumps JUCE's message loop for it. The parent sets an environment variable that the child
 * inherits, so a case can tell through isOnVirtualDisplay() which of the two runs it is in. The
 * parent then judges the child by its exit code and its printed gtest summary.
 */
#include "support/VirtualDisplay.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

namespace vardextest
{
namespace
{
constexpr const char* childVariable = "VARDEX_VIRTUAL_DISPLAY_CHILD";
}

bool isOnVirtualDisplay()
{
    return juce::SystemStats::getEnvironmentVariable (childVariable, {}).isNotEmpty();
}

void tolerateXErrors()
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    // Xlib's default handler ends the process on an error; this one returns, so the request that
    // failed is just passed over.
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}

void runTestOnVirtualDisplay (const juce::String& testName, bool withGlx)
{
    const juce::File xvfbRun ("/usr/bin/xvfb-run");
    if (! xvfbRun.existsAsFile())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";

    const auto authority = makeTemporaryFolder ("xauth").getChildFile ("Xauthority");
    juce::String serverArguments = "-screen 0 1920x1080x24";
    if (! withGlx)
        serverArguments << " -extension GLX";
    // Parallel test runs start their search for a free server number apart.
    const juce::StringArray args { xvfbRun.getFullPathName(), "--auto-servernum",
                                   "--server-num=" + juce::String (3300 + (int) (getpid() % 3000)),
                                   "--auth-file=" + authority.getFullPathName(),
                                   "--server-args=" + serverArguments,
                                   juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                   "--gtest_filter=" + testName };
    // The child inherits the variable; it is removed after the run, or this process would take
    // itself for the child in later cases.
    setenv (childVariable, "1", 1);
    juce::String output;
    const int exitCode = runProcess (args, output, 120000);
    unsetenv (childVariable);
    EXPECT_EQ (exitCode, 0) << output;
    // Exit code 0 is not enough: gtest also exits with 0 when the filter matches no case or the
    // case was skipped.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool dispatchPostedMessages()
{
    // Shared rather than captured by reference, since the message may still be delivered after the
    // deadline has passed and this function has returned.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return dispatchUntil ([delivered] { return *delivered; });
}
} // namespace vardextest

#include "support/TestEnvironment.h"
#include "tools/common/RunProcess.h"
#include <unistd.h>
#include <cstdlib>

namespace vardextest
{

static juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

void useTemporaryHome()
{
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("vardex-tests-" + juce::String (juce::Time::currentTimeMillis())
                                   + "-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
    base.createDirectory();
    homeFolder() = base;
    setenv ("HOME", base.getFullPathName().toRawUTF8(), 1);
    std::atexit ([] { homeFolder().deleteRecursively(); });
}

juce::File temporaryHome()
{
    return homeFolder();
}

juce::File makeTemporaryFolder (const juce::String& prefix)
{
    auto folder = homeFolder().getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

juce::File installFactoryContent()
{
    const auto content = homeFolder().getChildFile (".config/CalvetVST/Vardex");
   #ifdef VARDEX_CONTENT_TOOL_PATH
    juce::String output;
    if (runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", content.getFullPathName() }, output) != 0)
        return {};
   #endif
    return content;
}

juce::StringArray withDisplay (const juce::StringArray& command, bool& onVirtualServer)
{
    onVirtualServer = false;
    const juce::File xvfbRun ("/usr/bin/xvfb-run");
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty() || ! xvfbRun.existsAsFile())
        return command;

    // Servers are searched from a number of this process's own, so test runs started side
    // by side do not race for the same one. The authority file lives in the test's own
    // folder: xvfb-run quits before stopping its server when it cannot remove a folder of
    // its own in /tmp.
    const auto authority = makeTemporaryFolder ("xauth").getChildFile ("Xauthority");
    juce::StringArray result { xvfbRun.getFullPathName(), "--auto-servernum",
                               "--server-num=" + juce::String (200 + (int) (getpid() % 3000)),
                               "--auth-file=" + authority.getFullPathName(),
                               "--server-args=-screen 0 1920x1080x24" };
    result.addArray (command);
    onVirtualServer = true;
    return result;
}

int runProcess (const juce::StringArray& arguments, juce::String& output, int timeoutMs)
{
    return vardextools::runProcess (arguments, output, timeoutMs);
}

juce::var lastJsonLine (const juce::String& output)
{
    const auto lines = juce::StringArray::fromLines (output.trim());
    juce::var json;
    for (int i = lines.size(); --i >= 0 && ! json.isObject();)
        if (lines[i].startsWith ("{"))
            json = juce::JSON::parse (lines[i]);
    return json;
}

} // namespace vardextest

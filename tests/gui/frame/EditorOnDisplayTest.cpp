// The editor in a real window on a virtual X server: the OpenGL context attaches
// (Mesa's llvmpipe offers 4.5) and paints, and without GLX the window falls back to
// software rendering and still paints. Each case runs this test program again under
// xvfb-run, so the rest of the suite needs no display.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/TestEnvironment.h"
#include <dlfcn.h>
#include <unistd.h>

namespace
{
constexpr const char* childVariable = "VARDEX_EDITOR_DISPLAY_CHILD";

bool isDisplayChild()
{
    return juce::SystemStats::getEnvironmentVariable (childVariable, {}).isNotEmpty();
}

/** A bare X server has no window manager's atoms: errors about them are not fatal. */
void tolerateXErrors()
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}

/** Runs one test of this program again on a private virtual X server. */
void runOnVirtualDisplay (const juce::String& testName, bool withGlx)
{
    const juce::File xvfbRun ("/usr/bin/xvfb-run");
    if (! xvfbRun.existsAsFile())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";

    const auto authority = vardextest::makeTemporaryFolder ("xauth").getChildFile ("Xauthority");
    juce::String serverArguments = "-screen 0 1920x1080x24";
    if (! withGlx)
        serverArguments << " -extension GLX";
    const juce::StringArray args { xvfbRun.getFullPathName(), "--auto-servernum",
                                   "--server-num=" + juce::String (3300 + (int) (getpid() % 3000)),
                                   "--auth-file=" + authority.getFullPathName(),
                                   "--server-args=" + serverArguments,
                                   juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                   "--gtest_filter=EditorOnDisplay." + testName };
    setenv (childVariable, "1", 1);
    juce::String output;
    const int exitCode = vardextest::runProcess (args, output, 120000);
    unsetenv (childVariable);
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

/** Counts the paints that reach the main screen, and those on the render thread. */
struct PaintProbe : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::green);
        ++paints;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++renderThreadPaints;
    }
    std::atomic<int> paints { 0 }, renderThreadPaints { 0 };
};

struct EditorOnDesktop
{
    EditorOnDesktop()
    {
        tolerateXErrors();
        processor.getPluginState().setDataFolder (vardextest::makeTemporaryFolder ("display"));
        editor.reset (dynamic_cast<VardexAudioProcessorEditor*> (processor.createEditor()));
        editor->getContent()->addAndMakeVisible (probe);
        probe.setBounds (100, 100, 400, 300);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
    }

    ~EditorOnDesktop()
    {
        editor->getContent()->removeChildComponent (&probe);
        editor->removeFromDesktop();
        editor.reset();
    }

    /** Pumps messages until the first-paint check ran and the timer settled. */
    void settle()
    {
        auto& gl = editor->getOpenGLRender();
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < end && (gl.isFirstPaintPending() || gl.isTimerRunning() || probe.paints == 0))
        {
            editor->repaint();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }

    VardexAudioProcessor processor;
    std::unique_ptr<VardexAudioProcessorEditor> editor;
    PaintProbe probe;
};
} // namespace

TEST (EditorOnDisplay, MesaKeepsTheContextAndTheEditorPaintsThroughIt)
{
    if (! isDisplayChild())
        return runOnVirtualDisplay ("MesaKeepsTheContextAndTheEditorPaintsThroughIt", true);

    EditorOnDesktop window;
    window.settle();
    auto& gl = window.editor->getOpenGLRender();
    EXPECT_FALSE (gl.isFirstPaintPending());
    EXPECT_FALSE (gl.isDetachPending());
    EXPECT_FALSE (gl.isTimerRunning());
    EXPECT_EQ (gl.getContext().getTargetComponent(), window.editor.get());
    EXPECT_NE (gl.getContext().getRawContext(), nullptr);
    EXPECT_GT (window.probe.renderThreadPaints.load(), 0);
}

TEST (EditorOnDisplay, WithoutOpenGLTheWindowPaintsInSoftware)
{
    if (! isDisplayChild())
        return runOnVirtualDisplay ("WithoutOpenGLTheWindowPaintsInSoftware", false);

    EditorOnDesktop window;
    window.settle();
    auto& gl = window.editor->getOpenGLRender();
    EXPECT_FALSE (gl.isFirstPaintPending());
    EXPECT_FALSE (gl.isTimerRunning());
    EXPECT_EQ (gl.getContext().getTargetComponent(), nullptr);
    EXPECT_EQ (window.probe.renderThreadPaints.load(), 0);
    EXPECT_GT (window.probe.paints.load(), 0);

    auto* peer = window.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_EQ (peer->getCurrentRenderingEngine(), peer->getAvailableRenderingEngines().size() - 1);

    // Painting goes on after the detach.
    const int before = window.probe.paints.load();
    window.probe.repaint();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_GT (window.probe.paints.load(), before);
}

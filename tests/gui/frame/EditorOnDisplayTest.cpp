// The editor in a real window on a virtual X server: the OpenGL context attaches
// (Mesa's llvmpipe offers 4.5) and paints, and without GLX the window falls back to
// software rendering and still paints. Each case runs this test program again under
// xvfb-run, so the rest of the suite needs no display.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/TestEnvironment.h"
#include "support/VirtualDisplay.h"

namespace EditorOnDisplayTests
{

namespace
{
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
        vardextest::tolerateXErrors();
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

    /** Pumps messages until the first-paint check ran and the timer settled (and, with
        OpenGL, until the render thread painted: on a busy machine it can come late). */
    void settle (bool untilRenderThreadPaints = false)
    {
        auto& gl = editor->getOpenGLRender();
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < end
               && (gl.isFirstPaintPending() || gl.isTimerRunning() || probe.paints == 0
                   || (untilRenderThreadPaints && probe.renderThreadPaints == 0)))
        {
            editor->repaint();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        vardextest::dispatchPostedMessages();
    }

    VardexAudioProcessor processor;
    std::unique_ptr<VardexAudioProcessorEditor> editor;
    PaintProbe probe;
};
} // namespace

TEST (EditorOnDisplay, MesaKeepsTheContextAndTheEditorPaintsThroughIt)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("EditorOnDisplay.MesaKeepsTheContextAndTheEditorPaintsThroughIt", true);

    EditorOnDesktop window;
    // A paint on the message thread before the render thread's first frame, as the window's
    // own first paint comes on a busy machine: the render thread has not made its native
    // context yet, and the context stays for the render thread's paint to decide.
    window.editor->createComponentSnapshot (window.editor->getLocalBounds());
    window.settle (true);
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
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("EditorOnDisplay.WithoutOpenGLTheWindowPaintsInSoftware", false);

    // Without GLX no context attaches, so no render thread ever paints: waiting for one
    // would only run out the deadline.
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
    EXPECT_TRUE (vardextest::dispatchUntil ([&] { return window.probe.paints.load() > before; }));
}

} // namespace EditorOnDisplayTests

// The editor in a real window on a virtual X server: the OpenGL context attaches
// (Mesa's llvmpipe offers 4.5) and paints, and without GLX, or with a context that is never
// made, the window falls back to software rendering and still paints. Each case runs this test program again under
// xvfb-run, so the rest of the suite needs no display.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/GlxContextRefusal.h"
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
    // This case is about what the render thread decides, however late its first frame comes.
    window.editor->getOpenGLRender().setFirstPaintDeadline (10 * 60 * 1000);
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

TEST (EditorOnDisplay, AContextThatIsNeverMadeGivesWayToSoftwareAfterTheDeadline)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("EditorOnDisplay.AContextThatIsNeverMadeGivesWayToSoftwareAfterTheDeadline", true);

    // The server offers GLX, so the context attaches, but the driver makes no context: the
    // render thread never paints, and while the context is attached nothing else paints the window.
    vardextest::ScopedGlxContextRefusal refusal;
    EditorOnDesktop window;
    auto& gl = window.editor->getOpenGLRender();
    gl.setFirstPaintDeadline (10 * 60 * 1000);
    ASSERT_EQ (gl.getContext().getTargetComponent(), window.editor.get());

    // The render thread asked for its context and was refused: the window waits for a paint
    // that cannot come.
    ASSERT_TRUE (vardextest::dispatchUntil ([&] { return refusal.refused() > 0; }));
    EXPECT_TRUE (gl.isFirstPaintPending());
    EXPECT_TRUE (gl.isTimerRunning());
    EXPECT_EQ (gl.getContext().getTargetComponent(), window.editor.get());

    // Once the window has been showing for the deadline, it gives the context up.
    gl.setFirstPaintDeadline (300);
    EXPECT_TRUE (vardextest::dispatchUntil ([&] { return ! gl.isTimerRunning(); })) << "still waiting for the render thread";
    EXPECT_FALSE (gl.isFirstPaintPending());
    EXPECT_FALSE (gl.isDetachPending());
    EXPECT_EQ (gl.getContext().getTargetComponent(), nullptr);
    EXPECT_EQ (window.probe.renderThreadPaints.load(), 0);

    auto* peer = window.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_EQ (peer->getCurrentRenderingEngine(), peer->getAvailableRenderingEngines().size() - 1);

    // The window paints in software from then on.
    EXPECT_TRUE (vardextest::dispatchUntil ([&] { return window.probe.paints.load() > 0; }));
    const int before = window.probe.paints.load();
    window.probe.repaint();
    EXPECT_TRUE (vardextest::dispatchUntil ([&] { return window.probe.paints.load() > before; }));
}

} // namespace EditorOnDisplayTests

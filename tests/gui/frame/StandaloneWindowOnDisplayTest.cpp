// The Standalone's window as the Standalone program makes it (JUCE's StandaloneFilterWindow
// around the processor's editor) on a virtual X server, resized from outside its process as a
// window manager resizes it: on a user's drag, to the screen when it maximises the window.
// After each, the window and the editor agree: the editor fills the window at 5:3 within its
// limits, with its content scaled to it, and the server shows the window at the size the
// window has; a maximised or full-screen state is handed back, and requests a window manager
// dropped while it dragged are made again. The case runs this test program again under
// xvfb-run (no window manager), so the rest of the suite needs no display.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/VirtualDisplay.h"
#include "support/WindowManagerStandIn.h"

namespace StandaloneWindowOnDisplayTests
{
namespace
{
struct StandaloneOnDisplay
{
    StandaloneOnDisplay()
    {
        vardextest::tolerateXErrors();
        window = std::make_unique<juce::StandaloneFilterWindow> ("Vardex Synth", juce::Colours::black, nullptr, false);
        processor = dynamic_cast<VardexAudioProcessor*> (window->getAudioProcessor());
        if (processor == nullptr)
            return;
        // The size file goes to the content folder, which a fresh home does not have yet.
        processor->getPluginState().getDataFolder().createDirectory();
        editor = dynamic_cast<VardexAudioProcessorEditor*> (processor->getActiveEditor());
        window->setVisible (true);
        windowManager = std::make_unique<vardextest::WindowManagerStandIn> (*window);
    }

    juce::Component& content() const { return *window->getContentComponent(); }

    /** Everything the agreement rests on, for a failure's message. */
    juce::String describe() const
    {
        const auto server = windowManager->getServerBounds();
        return "server " + (server ? server->toString() : juce::String ("(not shown)")) + ", window "
               + window->getBounds().toString() + ", content " + content().getBounds().toString() + ", editor "
               + editor->getBounds().toString() + ", content scale "
               + juce::String (editor->getContent()->getTransform().mat00);
    }

    /** The server shows the window at its size, and the editor fills the window's content
        (below JUCE's notification bar when that shows) at 5:3 within its limits, its content
        scaled to its width. */
    bool agree() const
    {
        const auto server = windowManager->getServerBounds();
        if (! server || server->getWidth() != window->getWidth() || server->getHeight() != window->getHeight())
            return false;
        if (content().getBounds() != window->getContentComponentBorder().subtractedFrom (window->getLocalBounds()))
            return false;

        int top = 0;
        for (auto* child : content().getChildren())
            if (child != editor && child->isVisible())
                top = juce::jmax (top, child->getBottom());
        const auto e = editor->getBoundsInParent();
        const auto filled = juce::Rectangle<int>::leftTopRightBottom (0, top, content().getWidth(), content().getHeight());
        const int w = e.getWidth(), h = e.getHeight();
        return editor->getParentComponent() == &content() && e == filled
               && w >= 666 && w <= 2000 && h >= 400 && h <= 1200 && std::abs (h - w * 0.6) <= 1.0
               && editor->getContent()->getTransform().mat00 == (float) w / 2000.0f;
    }

    std::unique_ptr<juce::StandaloneFilterWindow> window;
    VardexAudioProcessor* processor = nullptr;
    VardexAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<vardextest::WindowManagerStandIn> windowManager;
};

void windowAndEditorAgreeAfterEveryResize()
{
    StandaloneOnDisplay standalone;
    ASSERT_NE (standalone.processor, nullptr);
    ASSERT_NE (standalone.editor, nullptr);
    ASSERT_TRUE (standalone.windowManager->getProblem().isEmpty()) << standalone.windowManager->getProblem();
    auto& wm = *standalone.windowManager;
    ASSERT_TRUE (vardextest::dispatchUntil ([&] { return standalone.agree(); })) << "at the start: " << standalone.describe();
    EXPECT_EQ (standalone.editor->getBounds().getWidth(), 1000);

    const auto screen = wm.getScreenArea();
    struct Case
    {
        const char* what;
        std::function<juce::Rectangle<int> (juce::Rectangle<int> now)> bounds; ///< from where the server shows it
        juce::StringArray states;       ///< the window manager's _NET_WM_STATE while the window has those bounds
        juce::String expectedRequest;   ///< what the window then asks of the window manager
        int expectedEditorWidth = 0;    ///< 0: any that fills it
        bool givenAgain = false;        ///< then the same bounds again, as at the end of a drag
    };
    const Case cases[] = {
        { "shrunk", [] (auto now) { return now.withSize (800, 500); }, {}, {}, 0, false },
        { "grown", [] (auto now) { return now.withSize (1400, 900); }, {}, {}, 0, false },
        { "only wider", [] (auto now) { return now.withWidth (now.getWidth() + 300); }, {}, {}, 0, false },
        { "only taller", [] (auto now) { return now.withHeight (now.getHeight() + 250); }, {}, {}, 0, false },
        { "shrunk below the smallest", [] (auto now) { return now.withSize (300, 200); }, {}, {}, 0, false },
        // The editor is at its smallest already: its size does not change this time.
        { "shrunk below the smallest again", [] (auto now) { return now.withSize (250, 150); }, {}, {}, 0, false },
        // A window manager's drag ends with the size of its last step, which it gave before.
        { "given the same size twice", [] (auto now) { return now.withSize (500, 300); }, {}, {}, 0, true },
        { "grown beyond the largest", [] (auto now) { return now.withSize (2600, 1500); }, {}, {}, 2000, false },
        { "grown beyond the largest again", [] (auto now) { return now.withSize (2400, 1400); }, {}, {}, 2000, false },
        { "maximised", [&] (auto) { return screen; },
          { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" },
          "remove _NET_WM_STATE_MAXIMIZED_HORZ _NET_WM_STATE_MAXIMIZED_VERT", 0, false },
        { "full screen", [&] (auto) { return screen; }, { "_NET_WM_STATE_FULLSCREEN" }, "remove _NET_WM_STATE_FULLSCREEN", 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = wm.getServerBounds();
        ASSERT_TRUE (before.has_value());
        wm.takeStateRequests();
        wm.setStates (c.states);
        wm.setServerBounds (c.bounds (*before));

        if (c.expectedRequest.isNotEmpty())
        {
            // The window asks for the state to go; the window manager takes it back and gives
            // the window the bounds it had before.
            juce::StringArray requests;
            ASSERT_TRUE (vardextest::dispatchUntil ([&]
            {
                requests.addArray (wm.takeStateRequests());
                return requests.contains (c.expectedRequest);
            })) << "requests: " << requests.joinIntoString ("; ") << "\n" << standalone.describe();
            wm.setStates ({});
            wm.setServerBounds (*before);
        }
        ASSERT_TRUE (vardextest::dispatchUntil ([&] { return standalone.agree(); })) << standalone.describe();
        if (c.givenAgain)
        {
            wm.setServerBounds (c.bounds (*before));
            ASSERT_TRUE (vardextest::dispatchUntil ([&] { return standalone.agree(); })) << "again: " << standalone.describe();
        }
        if (c.expectedEditorWidth > 0)
        {
            EXPECT_EQ (standalone.editor->getWidth(), c.expectedEditorWidth) << standalone.describe();
        }
    }

    {
        // A window manager that drops the window's requests without a word while the user
        // drags (as openbox does): the window believes in the size it asked for until the
        // button is up, then catches up with the size the server shows and asks again.
        SCOPED_TRACE ("requests dropped during a drag");
        ASSERT_TRUE (wm.takeOverRequests());
        ASSERT_TRUE (wm.holdButton (true));
        const auto before = wm.getServerBounds();
        ASSERT_TRUE (before.has_value());
        wm.setPolicy (vardextest::WindowManagerStandIn::Policy::drop);
        wm.setServerBounds (before->withSize (500, 300));
        ASSERT_TRUE (vardextest::dispatchUntil ([&]
        {
            wm.serveRequests();
            return wm.getRequestsNotCarriedOut() > 0;
        })) << "the window asked for nothing\n" << standalone.describe();
        wm.setPolicy (vardextest::WindowManagerStandIn::Policy::carryOut);
        ASSERT_TRUE (wm.holdButton (false));
        ASSERT_TRUE (vardextest::dispatchUntil ([&]
        {
            wm.serveRequests();
            return standalone.agree();
        })) << standalone.describe();
    }
    {
        // A window manager that keeps the window at its size and says so: the window asks
        // again a few times, then leaves it, instead of a round of requests and refusals
        // that never ends. (Four requests of its own over about two seconds, and the
        // content's; on a busy machine fewer arrive in the time, never more.)
        SCOPED_TRACE ("a window manager that keeps its size");
        const auto before = wm.getServerBounds();
        ASSERT_TRUE (before.has_value());
        const int earlier = wm.getRequestsNotCarriedOut();
        wm.setPolicy (vardextest::WindowManagerStandIn::Policy::refuse);
        wm.setServerBounds (before->withSize (450, 280));
        ASSERT_TRUE (vardextest::dispatchUntil ([&]
        {
            wm.serveRequests();
            return wm.getRequestsNotCarriedOut() > earlier;
        })) << "the window asked for nothing\n" << standalone.describe();
        const auto end = juce::Time::getMillisecondCounter() + 4000;
        vardextest::dispatchUntil ([&]
        {
            wm.serveRequests();
            return juce::Time::getMillisecondCounter() >= end;
        });
        EXPECT_LE (wm.getRequestsNotCarriedOut() - earlier, 6) << standalone.describe();

        // Once it lets go, the window takes its own size at the next resize.
        wm.setPolicy (vardextest::WindowManagerStandIn::Policy::carryOut);
        wm.setServerBounds (before->withSize (460, 290));
        ASSERT_TRUE (vardextest::dispatchUntil ([&]
        {
            wm.serveRequests();
            return standalone.agree();
        })) << standalone.describe();
    }

    // The last size, once it has settled, is the project's and the size file's.
    const auto file = standalone.processor->getPluginState().getDataFolder().getChildFile ("GUISize.txt");
    const auto& e = *standalone.editor;
    EXPECT_TRUE (vardextest::dispatchUntil ([&]
    {
        return standalone.processor->editorWidth == e.getWidth() && standalone.processor->editorHeight == e.getHeight()
               && file.loadFileAsString().contains ("<GUISize width=\"" + juce::String (e.getWidth()) + "\" height=\""
                                                    + juce::String (e.getHeight()) + "\"/>");
    })) << standalone.describe() << "\nproject " << standalone.processor->editorWidth << " x "
        << standalone.processor->editorHeight << ", file " << file.loadFileAsString();
}
} // namespace

TEST (StandaloneWindowOnDisplay, WindowAndEditorAgreeWhateverTheWindowManagerDoes)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("StandaloneWindowOnDisplay.WindowAndEditorAgreeWhateverTheWindowManagerDoes", false);
    windowAndEditorAgreeAfterEveryResize();
}

} // namespace StandaloneWindowOnDisplayTests

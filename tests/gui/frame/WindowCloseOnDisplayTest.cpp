// A window of the editor's process closed from the keyboard, with no pointer motion after it:
// the part of the editor it covered shows the editor again at once, through OpenGL and in
// software. Destroying a window moves the server's exposure events for what it covered into
// Xlib's queue, where JUCE alone would leave them until the next event reached the connection.
// Each case runs this test program again under xvfb-run (no window manager), so the rest of the
// suite needs no display.
#include <gtest/gtest.h>
#include <algorithm>
#include "support/MainScreenWindow.h"

namespace WindowCloseOnDisplayTests
{
namespace
{
const juce::Colour probeColour (0xff12c45a);

/** A flat patch of colour: of the main screen, so that "the editor shows again" is one known
    colour, or of a window over it. */
struct ColourPatch : public juce::Component
{
    explicit ColourPatch (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    const juce::Colour colour;
};

juce::Array<juce::Component*> desktopWindows()
{
    juce::Array<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.add (desktop.getComponent (i));
    return windows;
}

/** The shown desktop window with a peer that is not among those; null when none. */
juce::Component* newWindow (const juce::Array<juce::Component*>& before)
{
    for (auto* c : desktopWindows())
        if (c != nullptr && ! before.contains (c) && c->isVisible() && c->getPeer() != nullptr)
            return c;
    return nullptr;
}

/** A window over the editor and the way the keyboard closes it. */
struct Closing
{
    const char* what;
    std::function<void()> open;
    bool needsKeyboardFocus;  ///< closed by a key, which goes to the window with the focus
    std::function<void()> close;
};

void uncoveredAreaShowsTheEditorAgain()
{
    vardextest::MainScreenWindow window;
    ASSERT_TRUE (window.started);
    auto* editor = dynamic_cast<VardexAudioProcessorEditor*> (window.editor.get());
    ASSERT_NE (editor, nullptr);
    auto& pointer = *window.pointer;

    // The lower right of the window (at the default half size), where a dialog centred on the
    // screen overlaps it, short of the resize corner.
    ColourPatch probe (probeColour);
    editor->getContent()->addAndMakeVisible (probe);
    probe.setBounds (1000, 400, 900, 700);
    const auto probeArea = editor->getLocalArea (&probe, probe.getLocalBounds());
    const auto showsProbe = [&] (juce::Point<float> p) { return pointer.getScreenColour (p) == probeColour; };
    ASSERT_TRUE (vardextest::dispatchUntil ([&] { return showsProbe (probeArea.getCentre().toFloat()); }))
        << "the probe never showed";

    juce::FileChooser chooser ("Save current state", {}, "*", false);
    bool chooserFinished = false;
    std::unique_ptr<ColourPatch> plainWindow;
    const Closing cases[] = {
        // JUCE's own dialog, as the Standalone's "Save current state..." opens it where no
        // desktop file chooser is installed: Escape hides it, and its deletion follows later.
        { "a file chooser dialog closed by Escape",
          [&]
          {
              chooser.launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                   [&] (const juce::FileChooser&) { chooserFinished = true; });
          },
          true,
          [&] { EXPECT_TRUE (pointer.tapKey ("Escape")); } },
        // A window deleted from a message, as a dialog is once the key has been handled, and
        // still shown when it goes: every exposure it causes comes with its destruction.
        { "a window deleted from a message while shown",
          [&]
          {
              plainWindow = std::make_unique<ColourPatch> (juce::Colours::darkslateblue);
              plainWindow->setBounds (editor->localAreaToGlobal (probeArea.reduced (100)));
              plainWindow->addToDesktop (juce::ComponentPeer::windowIsTemporary);
              plainWindow->setVisible (true);
          },
          false,
          [&] { juce::MessageManager::callAsync ([&] { plainWindow.reset(); }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = desktopWindows();
        c.open();
        juce::Component* opened = nullptr;
        ASSERT_TRUE (vardextest::dispatchUntil ([&]
        {
            opened = newWindow (before);
            return opened != nullptr && (! c.needsKeyboardFocus || opened->getPeer()->isFocused());
        })) << "it never opened";

        // Where it covers the probe, the screen shows it, not the probe.
        const auto covered = editor->getLocalArea (nullptr, opened->getScreenBounds()).getIntersection (probeArea);
        ASSERT_FALSE (covered.isEmpty()) << opened->getScreenBounds().toString();
        const auto points = { covered.getCentre().toFloat(), covered.reduced (4).getTopLeft().toFloat(),
                              covered.reduced (4).getBottomRight().toFloat() };
        ASSERT_TRUE (vardextest::dispatchUntil ([&] { return std::none_of (points.begin(), points.end(), showsProbe); }))
            << "it never showed over the probe";

        // From here on only the message loop runs: no pointer motion, no other input.
        juce::Component::SafePointer<juce::Component> closing (opened);
        c.close();
        ASSERT_TRUE (vardextest::dispatchUntil ([&] { return closing == nullptr; })) << "it did not close";
        EXPECT_TRUE (vardextest::dispatchUntil ([&] { return std::all_of (points.begin(), points.end(), showsProbe); },
                                                1000))
            << "the area it covered still shows it a second later";
    }
    EXPECT_TRUE (chooserFinished);
    editor->getContent()->removeChildComponent (&probe);
}
} // namespace

TEST (WindowCloseOnDisplay, WhatAKeyboardClosedWindowCoveredRepaintsThroughOpenGL)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("WindowCloseOnDisplay.WhatAKeyboardClosedWindowCoveredRepaintsThroughOpenGL", true);
    uncoveredAreaShowsTheEditorAgain();
}

TEST (WindowCloseOnDisplay, WhatAKeyboardClosedWindowCoveredRepaintsInSoftware)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("WindowCloseOnDisplay.WhatAKeyboardClosedWindowCoveredRepaintsInSoftware", false);
    uncoveredAreaShowsTheEditorAgain();
}

} // namespace WindowCloseOnDisplayTests

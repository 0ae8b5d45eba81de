#pragma once

// The main screen in a real editor window on the display: the X server's own pointer moves
// and clicks over it, as a user's does. Used by cases that run on a virtual display.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/PointerDriver.h"
#include "support/VirtualDisplay.h"

namespace vardextest
{
struct MainScreenWindow
{
    MainScreenWindow()
    {
        tolerateXErrors();
        editor.reset (processor.createEditor());
        if (auto* window = dynamic_cast<VardexAudioProcessorEditor*> (editor.get()))
        {
            screen = dynamic_cast<MainUI*> (window->getContent());
            // A tip shows after the pointer rests for a time, which on a busy machine any step
            // may take; a tip under the next point would take the pointer from what is below.
            window->getTooltipWindow().setTooltipsDisabled (true);
        }
        // Without an installed content folder the finder page covers the screen and takes the mouse.
        if (screen != nullptr && screen->findLibraryPage != nullptr)
            screen->findLibraryPage->setVisible (false);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        peer = editor->getPeer();
        if (peer == nullptr)
            return;
        pointer = std::make_unique<PointerDriver> (*editor);
        // Settled: shown by the server, painted once and past the OpenGL decision (which may
        // change how the window paints), with the pointer's whereabouts known to the window.
        auto* window = dynamic_cast<VardexAudioProcessorEditor*> (editor.get());
        EXPECT_TRUE (dispatchUntil ([&]
        {
            return window == nullptr
                   || (! window->getOpenGLRender().isFirstPaintPending() && ! window->getOpenGLRender().isTimerRunning());
        })) << "the window never painted";
        started = pointer->start();
    }

    ~MainScreenWindow()
    {
        pointer.reset();
        editor->removeFromDesktop();
    }

    /** A point of a component in the window's coordinates. */
    juce::Point<float> at (juce::Component& c, juce::Point<float> local) const { return editor->getLocalPoint (&c, local); }
    juce::Point<float> centreOf (juce::Component& c) const { return at (c, c.getLocalBounds().getCentre().toFloat()); }

    /** Moves the pointer there (in the window's coordinates) with the given buttons held, and
        returns once the window has handled it. */
    void send (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        if (pointer != nullptr)
            pointer->moveTo (p, mods);
        else
            ADD_FAILURE() << "the window is not on the desktop";
    }

    VardexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    MainUI* screen = nullptr;
    juce::ComponentPeer* peer = nullptr;
    std::unique_ptr<PointerDriver> pointer;
    bool started = false;
};

/** The top-level popup-menu window on the desktop, null when none is open. */
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}
} // namespace vardextest

#pragma once

// The main screen in a real editor window on the display: mouse events go through the
// window's own peer, as a user's pointer does. Used by cases that run on a virtual display.
#include "core/VardexAudioProcessor.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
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
            screen = dynamic_cast<MainUI*> (window->getContent());
        // Without an installed content folder the finder page covers the screen and takes the mouse.
        if (screen != nullptr && screen->findLibraryPage != nullptr)
            screen->findLibraryPage->setVisible (false);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pump (500);
        peer = editor->getPeer();
    }

    ~MainScreenWindow() { editor->removeFromDesktop(); }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** A point of a component in the window's coordinates. */
    juce::Point<float> at (juce::Component& c, juce::Point<float> local) const { return editor->getLocalPoint (&c, local); }
    juce::Point<float> centreOf (juce::Component& c) const { return at (c, c.getLocalBounds().getCentre().toFloat()); }

    /** Moves the pointer there with the given buttons held, then lets the window react. */
    void send (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        pump (30);
    }

    VardexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    MainUI* screen = nullptr;
    juce::ComponentPeer* peer = nullptr;
};
} // namespace vardextest

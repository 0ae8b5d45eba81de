// The main screen in a real editor window on a virtual X server: a modulation handle is
// pressed, dragged and released through the window's own mouse handling, and the drop
// writes the matrix row. The case runs this test program again under xvfb-run, so the
// rest of the suite needs no display.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "engine/modulation/ModulationNames.h"
#include "support/TestEnvironment.h"
#include "support/MainScreenWindow.h"

namespace
{
/** A modulation handle as the modulator pages make them: it carries "Row" and "Source"
    and the main screen listens to its mouse. */
struct Handle : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
};
} // namespace

TEST (MainUIOnDisplay, DraggingAHandleOntoAKnobRoutesTheRow)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("MainUIOnDisplay.DraggingAHandleOntoAKnobRoutesTheRow", false);

    vardextest::MainScreenWindow window;
    auto* screen = window.screen;
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (window.started);

    Handle handle;
    handle.getProperties().set ("Row", 1);
    handle.getProperties().set ("Source", "adEn1");
    screen->addAndMakeVisible (handle);
    handle.setBounds (300, 1100, 60, 40);
    handle.addMouseListener (screen, false);

    auto& cutoff = screen->filter1Panel.cutoffKnob;
    const auto send = [&] (juce::Point<float> p, juce::ModifierKeys mods) { window.send (p, mods); };

    const auto start = window.centreOf (handle);
    const auto end = window.centreOf (cutoff);
    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    send (start, {});
    send (start, pressed);
    for (int step = 1; step <= 10; ++step)
        send (start + (end - start) * ((float) step / 10.0f), pressed);

    EXPECT_TRUE (screen->dragInProgress);
    EXPECT_EQ (screen->highlightedTarget, &cutoff);

    send (end, {});

    auto* row = window.processor.getPluginState().getModulationMatrixState()->getRow (1);
    EXPECT_EQ (row->sourceIndex, calvet::ModulationSource::adsr1);
    EXPECT_EQ (row->destinationIndex, calvet::ModulationDestination::filter1Cutoff);
    EXPECT_FALSE (screen->dragInProgress);
    EXPECT_EQ (screen->highlightedTarget, nullptr);
    EXPECT_EQ (cutoff.getComponentEffect(), nullptr);

    handle.removeMouseListener (screen);
    screen->removeChildComponent (&handle);
}

namespace
{
/** Counts the notes the on-screen keyboard starts. */
struct NoteCounter : public juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { ++notes; }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    int notes = 0;
};

/** Counts the presses of one key that reach the window unused by whatever has the focus. */
struct KeyProbe : public juce::KeyListener
{
    explicit KeyProbe (juce::juce_wchar c) : character (c) {}
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key.getTextCharacter() == character)
            ++presses;
        return false;
    }
    juce::juce_wchar character;
    int presses = 0;
};
} // namespace

// A macro name typed into its box and ended with Return is stored, and the edit ends there:
// the box gives up the keyboard, so the next key never goes into the name. The on-screen
// keyboard, when it had the keys before, has them again and plays the next key as a note.
TEST (MainUIOnDisplay, ReturnEndsAMacroNameEditAndGivesTheKeysBack)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("MainUIOnDisplay.ReturnEndsAMacroNameEditAndGivesTheKeysBack", false);

    vardextest::MainScreenWindow window;
    auto* screen = window.screen;
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (window.started);
    auto& state = window.processor.getPluginState();
    auto& keyboard = screen->bottomTabs.getKeysPage()->getKeyboard();
    auto& box = screen->macro2NameEditor;
    NoteCounter counter;
    state.keyboardState.addListener (&counter);
    KeyProbe probe ('y');
    window.editor->addKeyListener (&probe);
    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto clickAt = [&] (juce::Point<float> p)
    {
        window.send (p, {});
        window.send (p, pressed);
        window.send (p, {});
    };
    const auto tap = [&] (const char* key) { EXPECT_TRUE (window.pointer->tapKey (key)); };

    struct Case { const char* what; bool keyboardFirst; const char* name; };
    const Case cases[] = {
        { "nothing had the keys", false, "grit" },
        { "the on-screen keyboard had the keys", true, "dust" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String name (c.name);
        if (c.keyboardFirst)
        {
            clickAt (window.at (keyboard, { 10.0f, (float) keyboard.getHeight() - 10.0f }));
            ASSERT_TRUE (vardextest::dispatchUntil ([&] { return keyboard.hasKeyboardFocus (false); }));
        }
        else
        {
            juce::Component::unfocusAllComponents();
        }
        ASSERT_TRUE (vardextest::dispatchPostedMessages());

        // Clicked into, emptied and typed as a user does.
        clickAt (window.centreOf (box));
        ASSERT_TRUE (vardextest::dispatchUntil ([&] { return box.hasKeyboardFocus (false); }));
        tap ("End");
        for (int i = box.getTotalNumChars(); i > 0; --i)
            tap ("BackSpace");
        for (int i = 0; i < name.length(); ++i)
            tap (name.substring (i, i + 1).toRawUTF8());
        ASSERT_TRUE (vardextest::dispatchUntil ([&] { return box.getText() == name; })) << box.getText();

        tap ("Return");
        ASSERT_TRUE (vardextest::dispatchUntil ([&] { return state.getStringParameter ("m2Na") == name; }));
        ASSERT_TRUE (vardextest::dispatchPostedMessages());
        EXPECT_EQ (state.getParameter ("mac2")->getName (100), name);
        EXPECT_FALSE (box.hasKeyboardFocus (true));
        EXPECT_EQ (box.getCaretPosition(), 0) << "shown from its start";
        if (c.keyboardFirst)
        {
            EXPECT_TRUE (keyboard.hasKeyboardFocus (false));
        }
        else
        {
            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        }

        // The next key: a note where the keyboard has the keys, else only the window hears it.
        const int notesBefore = counter.notes, pressesBefore = probe.presses;
        tap ("y");
        if (c.keyboardFirst)
        {
            EXPECT_TRUE (vardextest::dispatchUntil ([&] { return counter.notes > notesBefore; })) << "no note played";
        }
        else
        {
            EXPECT_TRUE (vardextest::dispatchUntil ([&] { return probe.presses > pressesBefore; })) << "the key never came";
        }
        ASSERT_TRUE (vardextest::dispatchPostedMessages());
        EXPECT_EQ (box.getText(), name);
        EXPECT_EQ (state.getStringParameter ("m2Na"), name);
    }

    window.editor->removeKeyListener (&probe);
    state.keyboardState.removeListener (&counter);
}

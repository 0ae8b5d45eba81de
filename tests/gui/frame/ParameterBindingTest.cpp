/*
 * Checks what a QuixAudioParameter does for the knob attached to it: it shows a value bubble on
 * hover, opens a menu on a right click and places the bubble correctly in a scaled editor. The
 * tests attach the knob, call the parameter's mouse handlers directly, and then look for the
 * bubble among a component's children or read what a fake menu runner recorded. Controls are
 * detached and the look-and-feel is cleared while all the objects involved are still alive.
 */
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "gui/frame/Knob.h"
#include "gui/frame/PopupDisplayComponent.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "support/FakeMenuRunner.h"
#include "support/GuiTestHelpers.h"

using calvet::QuixAudioParameter;

namespace
{
/** An editor-like hierarchy: top level -> content -> knob bound to a parameter. */
struct BoundKnob
{
    BoundKnob() : parameter ("cut", "Cutoff", 0.5f, 0.0f, 100.0f, 0.0f, 1.0f)
    {
        // Set on the top component alone; the content, the knob and the bubble inherit it through
        // their parents.
        top.setLookAndFeel (&lf);
        top.setSize (400, 300);
        top.addAndMakeVisible (content);
        content.setBounds (top.getLocalBounds());
        content.addAndMakeVisible (knob);
        knob.setTopLeftPosition (100, 100);
        parameter.attachSlider (&knob);
    }
    ~BoundKnob()
    {
        // Runs before any member is destroyed, so the parameter lets go of the knob while both
        // still exist.
        parameter.detachControls();
        top.setLookAndFeel (nullptr);
    }

    // Looks only at direct children of content, the knob's parent. Null means that there is no
    // bubble at all, not that one is hidden.
    calvet::PopupDisplayComponent* findBubble() const
    {
        for (auto* child : content.getChildren())
            if (auto* b = dynamic_cast<calvet::PopupDisplayComponent*> (child))
                return b;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the look-and-feel, declared first, outlives the
    // components that use it.
    VardexLookAndFeel lf;
    juce::Component top, content;
    calvet::Knob knob;
    QuixAudioParameter parameter;
};

struct MenuChoiceListener : QuixAudioParameter::Listener
{
    void parameterChanged (QuixAudioParameter*) override {}
    void parameterMenuItemSelected (QuixAudioParameter*, int item) override { items.add (item); }
    juce::Array<int> items;
};
} // namespace

// The binding shows the value bubble over a bound knob while the mouse is on it.
TEST (ParameterBinding, ValueBubbleFollowsTheKnobWhileHovered)
{
    BoundKnob f;
    f.parameter.mouseEnter (vardextest::mouseAt (f.knob, 30, 30));
    auto* bubble = f.findBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_EQ (bubble->getText(), f.parameter.getPopupText());

    // The synchronous notification reaches listeners before setValue returns, so the text can be
    // read on the next line without a message loop.
    f.knob.setValue (80.0, juce::sendNotificationSync);
    EXPECT_EQ (bubble->getText(), f.parameter.getPopupText());
    // The comparison above would also pass if both texts were stale; this one ties them to the new
    // value.
    EXPECT_TRUE (bubble->getText().contains ("80"));
    // The bubble's bounds are relative to content. They fit the image of top because content fills
    // top from (0, 0).
    EXPECT_TRUE (vardextest::anyPixelDiffers (vardextest::paintToImage (f.top), bubble->getBounds(),
                                              juce::Colours::transparentBlack));

    // The bubble is taken out of content on exit, so the pointer above must not be used after this
    // line.
    f.parameter.mouseExit (vardextest::mouseAt (f.knob, 300, 300));
    EXPECT_EQ (f.findBubble(), nullptr);
}

TEST (ParameterBinding, RightClickMenuGoesThroughTheMenuRunner)
{
    BoundKnob f;
    MenuChoiceListener listener;
    f.parameter.addListener (&listener);

    calvet::FakeMenuRunner menus;
    menus.nextChoice = QuixAudioParameter::midiLearnItem;
    // Declared after menus, so the override ends before the fake runner it refers to is destroyed.
    calvet::MenuRunner::ScopedOverride useFake (menus);

    f.knob.setValue (40.0);
    // The press is delivered by hand to both sides: to the knob, which must stay at 40, and to the
    // parameter, which opens the menu. Together they may show only one.
    f.knob.mouseDown (vardextest::rightMouseAt (f.knob, 30, 30));
    f.parameter.mouseDown (vardextest::rightMouseAt (f.knob, 30, 30));
    EXPECT_EQ (menus.shownMenus.size(), 1);
    EXPECT_EQ (listener.items, juce::Array<int> ({ QuixAudioParameter::midiLearnItem }));
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 40.0) << "the right press does not move the knob";
    // The listener is destroyed before f, so the parameter must forget it first.
    f.parameter.removeListener (&listener);
}

namespace
{
/** An editor whose content is scaled to half size, as the real editor at 1000 x 600. */
struct HalfScaleEditor : juce::AudioProcessorEditor
{
    explicit HalfScaleEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
    {
        setSize (1000, 600);
        addAndMakeVisible (content);
        // At a scale of 0.5, 2000 x 1200 exactly fills the 1000 x 600 editor, and the knob's (400,
        // 400) lands at (200, 200).
        content.setBounds (0, 0, 2000, 1200);
        content.setTransform (juce::AffineTransform::scale (0.5f));
        content.addAndMakeVisible (knob);
        knob.setTopLeftPosition (400, 400);
    }
    juce::Component content;
    calvet::Knob knob;
};

// An AudioProcessorEditor needs a processor to refer to; this one does nothing. The using
// declaration keeps the base's other processBlock overload from being hidden.
struct NullProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "null"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

// The bubble's font is sized for the editor's scale, so it sits outside the scaled
// content: inside it, its text would shrink a second time.
TEST (ParameterBinding, ValueBubbleIsNotScaledTwice)
{
    NullProcessor processor;
    VardexLookAndFeel lf;
    calvet::PluginState state (nullptr);
    // Must agree with the 0.5 transform in HalfScaleEditor; nothing in this test links the two.
    state.setProperty ("uiRatio", 0.5);
    lf.setPluginState (&state);
    {
        HalfScaleEditor editor (processor);
        editor.setLookAndFeel (&lf);
        QuixAudioParameter parameter ("cut", "Cutoff", 0.5f, 0.0f, 100.0f, 0.0f, 1.0f);
        parameter.attachSlider (&editor.knob);

        parameter.mouseEnter (vardextest::mouseAt (editor.knob, 30, 30));
        calvet::PopupDisplayComponent* bubble = nullptr;
        // Only the editor's direct children are searched, so a bubble placed inside the scaled
        // content is not found and the test fails.
        for (auto* child : editor.getChildren())
            if (auto* b = dynamic_cast<calvet::PopupDisplayComponent*> (child))
                bubble = b;
        ASSERT_NE (bubble, nullptr);
        EXPECT_FLOAT_EQ (bubble->getFont().getHeight(), 15.0f);
        // Placed next to the knob, which sits at (200, 200)..(230, 230) on screen.
        EXPECT_LT (bubble->getBounds().getCentre().getDistanceFrom ({ 215, 215 }), 80);

        parameter.detachControls();
        editor.setLookAndFeel (nullptr);
    }
}

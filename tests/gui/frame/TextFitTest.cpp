// Texts in fixed boxes: the fitting rule itself, and the boxes whose texts come from
// elsewhere (destination names on the modulation rows' buttons, the skin-colour names on
// the colour page's tabs, switch captions): the whole text inside its box, at a legible size.
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "content/library/SettingsComponent.h"
#include "content/library/SkinColours.h"
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/TextFit.h"
#include "gui/frame/VardexLookAndFeel.h"

using calvet::FittedText;
using calvet::TextFitRules;

namespace
{
TextFitRules rules (float maxHeight, float minHeight, int lines, float scale = 0.75f)
{
    TextFitRules r;
    r.maximumFontHeight = maxHeight;
    r.minimumFontHeight = minHeight;
    r.maximumLines = lines;
    r.minimumHorizontalScale = scale;
    return r;
}

/** The glyph boxes lie inside area (to a hundredth of a pixel). */
::testing::AssertionResult inside (const FittedText& t, juce::Rectangle<float> area)
{
    const auto b = t.getBounds();
    if (b.isEmpty())
        return ::testing::AssertionFailure() << "nothing laid out";
    if (b.getX() < area.getX() - 0.01f || b.getRight() > area.getRight() + 0.01f
        || b.getY() < area.getY() - 0.01f || b.getBottom() > area.getBottom() + 0.01f)
        return ::testing::AssertionFailure() << b.toString() << " leaves " << area.toString();
    return ::testing::AssertionSuccess();
}

juce::String shown (const FittedText& t) { return t.lines.joinIntoString (" "); }

/** Every component below c that is a T, in tree order. */
template <typename T>
void collect (juce::Component& c, juce::Array<T*>& found)
{
    for (auto* child : c.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            found.add (t);
        collect (*child, found);
    }
}
} // namespace

TEST (TextFit, TakesTheLargestHeightThatHoldsTheWholeText)
{
    const juce::Font font (30.0f);
    struct Case
    {
        const char* text;
        juce::Rectangle<float> area;
        TextFitRules rules;
        bool complete;
        int lines;            // lines laid out
        float minHeight, maxHeight;
    };
    const Case cases[] = {
        // Short text: the full height, one line.
        { "Sync", { 0, 0, 100, 40 }, rules (24, 18, 2), true, 1, 24, 24 },
        // The box's height caps the font.
        { "Amount", { 0, 0, 200, 20 }, rules (30, 12, 1), true, 1, 20, 20 },
        // Too wide for one line at full height: smaller, still one line (two would be smaller still).
        { "Osc A Wavetable Morph", { 0, 0, 160, 32 }, rules (32, 18, 2), true, 1, 18, 31 },
        // A tall box: two lines beat one squeezed line.
        { "Popup Background Colour", { 0, 0, 180, 80 }, rules (30, 18, 2), true, 2, 25, 30 },
        // Nothing legible holds it: the minimum, cut with an ellipsis.
        { "Modulation Envelope Three Decay Time", { 0, 0, 60, 20 }, rules (20, 16, 2), false, 1, 16, 16 },
    };
    for (const auto& c : cases)
    {
        const auto fitted = calvet::fitText (c.text, font, c.area, juce::Justification::centred, c.rules);
        EXPECT_EQ (fitted.complete, c.complete) << c.text;
        EXPECT_EQ (fitted.lines.size(), c.lines) << c.text;
        EXPECT_GE (fitted.fontHeight, c.minHeight) << c.text;
        EXPECT_LE (fitted.fontHeight, c.maxHeight) << c.text;
        EXPECT_TRUE (inside (fitted, c.area)) << c.text;
        if (c.complete)
        {
            EXPECT_EQ (shown (fitted), c.text);
        }
    }

    // Lines are balanced and kept in order.
    const auto two = calvet::fitText ("Enable button Off Colour", font, { 0, 0, 200, 80 },
                                      juce::Justification::centred, rules (30, 18, 2));
    ASSERT_EQ (two.lines.size(), 2);
    EXPECT_EQ (two.lines[0], "Enable button");
    EXPECT_EQ (two.lines[1], "Off Colour");

    // A line break in the text is a space to the fitting.
    const auto broken = calvet::fitText ("Popup\nBackground Colour", font, { 0, 0, 400, 40 },
                                         juce::Justification::centred, rules (30, 18, 2));
    EXPECT_EQ (broken.lines, juce::StringArray { "Popup Background Colour" });

    // Empty text or box: nothing.
    EXPECT_TRUE (calvet::fitText ({}, font, { 0, 0, 100, 20 }, juce::Justification::centred, rules (20, 10, 1)).getBounds().isEmpty());
    EXPECT_TRUE (calvet::fitText ("X", font, {}, juce::Justification::centred, rules (20, 10, 1)).getBounds().isEmpty());
}

// Every destination name a row stores and its button shows, on the buttons of the modulation
// rows (200 x 40 on the ADSR, envelope and LFO pages, 184 x 40 on the matrix page): shown
// whole, inside the button, no smaller than the legible minimum (long names such as
// "Trance Gate Smooth 2" were split into two 16-unit lines, which the box then cut).
TEST (TextFit, EveryDestinationNameFitsTheRowButtons)
{
    VardexAudioProcessor processor;
    const auto& names = processor.getPluginState().getModulationMatrixState()->getDestinationNames();
    ASSERT_TRUE (names.contains ("Trance Gate Smooth 2"));

    VardexLookAndFeel lookAndFeel;
    for (int width : { 200, 184 })
    {
        juce::TextButton button;
        button.setSize (width, 40);
        const auto font = lookAndFeel.getTextButtonFont (button, 40);
        for (const auto& name : names)
        {
            button.setButtonText (name);
            const auto fitted = calvet::CalvetDefaultLookAndFeel::layoutButtonText (button, font);
            EXPECT_TRUE (fitted.complete) << name << " in " << width;
            EXPECT_EQ (shown (fitted), name) << width;
            EXPECT_GE (fitted.fontHeight, calvet::legibleFontHeight) << name << " in " << width;
            EXPECT_TRUE (inside (fitted, button.getLocalBounds().toFloat().reduced (2.0f, 4.0f))) << name << " in " << width;
        }
    }
}

// The skin-colour tabs of the colour page at the size the editor gives them ("Popup
// Background Colour" ran over its box), and the switch captions of the LFO page's boxes.
TEST (TextFit, SwitchCaptionsStayInsideTheirBoxes)
{
    auto expectInsideBox = [] (juce::ToggleButton& button)
    {
        const auto fitted = VardexLookAndFeel::layoutToggleText (button);
        const auto box = VardexLookAndFeel::toggleBox (button.getWidth(), button.getHeight());
        EXPECT_TRUE (fitted.complete) << button.getButtonText();
        EXPECT_EQ (shown (fitted), button.getButtonText());
        EXPECT_GE (fitted.fontHeight, calvet::legibleFontHeight) << button.getButtonText();
        // Clear of the outline by at least 2 units on every side.
        EXPECT_TRUE (inside (fitted, box.reduced (2.0f))) << button.getButtonText();
    };

    // The settings page as the centre tab set shows it (880 x 603 less the tab bar and margins).
    SettingsComponent settings;
    settings.setSize (845, 558);
    juce::Array<calvet::ImageToggleButton*> tabs;
    collect (settings, tabs);
    int colourTabs = 0;
    for (const auto& target : SkinColours::targets())
        for (auto* tab : tabs)
            if (tab->getButtonText() == target.tabName)
            {
                ++colourTabs;
                ASSERT_GT (tab->getWidth(), 0) << target.tabName;
                expectInsideBox (*tab);
            }
    EXPECT_EQ (colourTabs, 10);

    const struct { const char* text; int width, height; } switches[] = {
        { "Osc Mode", 104, 32 }, { "Sync", 80, 32 }, { "Retrig", 88, 32 }, { "Bipolar", 88, 32 },
    };
    for (const auto& s : switches)
    {
        juce::ToggleButton button (s.text);
        button.setSize (s.width, s.height);
        expectInsideBox (button);
    }
}

// The General settings page puts switches ("Rainbow Mode", "About Vardex...") and push
// buttons ("01 Light", "Online User Manual...") into boxes of one size. Each kind has its
// own caption rule (and a switch's box shrinks as the editor is drawn smaller), so at
// 1000 x 600 the switches' texts came out much smaller than the push buttons'. At every
// window size all seven captions share one height, fit their boxes whole and stay legible.
TEST (TextFit, SettingsPageBoxesShowTheirCaptionsAtOneHeight)
{
    SettingsComponent settings;
    settings.setSize (845, 558);
    auto& page = settings.getGeneralTab();
    const juce::Array<juce::ToggleButton*> switches { &page.rainbowButton, &page.mpeButton, &page.aboutButton,
                                                      &page.tooltipsButton, &page.animationsButton };
    const juce::Array<juce::TextButton*> pushButtons { &page.skinButton, &page.manualButton };
    page.skinButton.setButtonText ("01 Light");
    for (auto* b : pushButtons)
        ASSERT_EQ (b->getHeight(), page.rainbowButton.getHeight()) << "boxes of one size";

    for (float scale : { 1.0f, 0.5f, 1.0f / 3.0f })   // 2000 x 1200, 1000 x 600, 666 x 400
    {
        juce::Array<float> heights;
        for (auto* s : switches)
        {
            const auto fitted = VardexLookAndFeel::layoutToggleText (*s, scale);
            EXPECT_TRUE (fitted.complete) << s->getButtonText();
            EXPECT_EQ (shown (fitted), s->getButtonText());
            EXPECT_TRUE (inside (fitted, VardexLookAndFeel::toggleBox (s->getWidth(), s->getHeight(), scale)))
                << s->getButtonText() << " at " << scale;
            heights.add (fitted.fontHeight);
        }
        for (auto* b : pushButtons)
        {
            const auto fitted = VardexLookAndFeel::layoutButtonText (*b, VardexLookAndFeel::buttonCaptionFont (*b, scale));
            EXPECT_TRUE (fitted.complete) << b->getButtonText();
            EXPECT_EQ (shown (fitted), b->getButtonText());
            EXPECT_TRUE (inside (fitted, b->getLocalBounds().toFloat())) << b->getButtonText() << " at " << scale;
            heights.add (fitted.fontHeight);
        }

        for (auto h : heights)
        {
            EXPECT_NEAR (h, heights.getFirst(), 0.01f) << "at " << scale;
            EXPECT_GE (h, calvet::legibleFontHeight) << "at " << scale;
        }
    }
}

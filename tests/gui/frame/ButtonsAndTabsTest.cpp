/*
 * Checks the image toggle button, on/off disc, stepping combo box and tabbed screen mainly by
 * painting them into an off-screen image and reading single pixels, and by comparing layout
 * rectangles with exact numbers. No window is opened: mouse handlers, button callbacks and
 * resized() are called directly, and menus are answered by a fake runner. Changes that JUCE
 * delivers through its message queue become visible after dispatchMessages() has run the loop.
 * Widgets that need particular colours get a local look and feel, which is detached again before
 * the test ends.
 */
#include <gtest/gtest.h>
#include "gui/frame/FilmStrip.h"
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/OnOffButton.h"
#include "gui/frame/QuixComboBox.h"
#include "gui/frame/TabbedScreen.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "support/FakeMenuRunner.h"
#include "support/GuiTestHelpers.h"

using calvet::ImageToggleButton;
using calvet::QuixComboBox;

namespace
{
// One flat colour fills the whole picture, so a sampled pixel identifies the image that was drawn
// however the 4 x 4 source is scaled.
juce::Image solid (juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    image.clear (image.getBounds(), c);
    return image;
}

// Runs the message loop for 30 ms so that posted callbacks, such as a combo box's asynchronous
// change or triggerClick(), are delivered. An assertion on their effect has to come after this
// call.
void dispatchMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// Writes "name:index" into a log shared by reference, so several listeners using one array also
// record the order in which they were called. The array must outlive the listener.
struct RecordingTabListener : TabbedScreen::Listener
{
    RecordingTabListener (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) {}
    void tabChanged (TabbedScreen*, int index) override { log.add (name + ":" + juce::String (index)); }
    juce::StringArray& log;
    juce::String name;
};
} // namespace

TEST (ImageToggleButton, ChoosesTheSkinImageForItsState)
{
    const auto on = solid (juce::Colours::red), off = solid (juce::Colours::green), hover = solid (juce::Colours::blue);
    struct Case { bool isOn, hovered, pressed, hasHover; juce::Colour expected; };
    // The rows fix the precedence: on beats everything, then pressed gives the off image, then
    // hover applies if there is a hover image. Row three has hover and pressed both set and
    // expects green, so testing hover before pressed would fail there.
    const Case cases[] = {
        { true, true, false, true, juce::Colours::red },     // on wins over hover
        { false, true, false, true, juce::Colours::blue },
        { false, true, true, true, juce::Colours::green },   // pressed: the off image even while hovered
        { false, true, false, false, juce::Colours::green }, // no hover image
        { false, false, false, true, juce::Colours::green },
    };
    for (const auto& c : cases)
    {
        const auto& chosen = calvet::FilmStrip::chooseSwitchImage (c.isOn, c.hovered, c.pressed, on, off,
                                                                   c.hasHover ? hover : juce::Image());
        EXPECT_EQ (chosen.getPixelAt (1, 1), c.expected) << c.isOn << c.hovered << c.pressed << c.hasHover;
    }

    // Without images the button falls back to its default drawing; setImages() is what switches it
    // to pictures.
    ImageToggleButton button;
    button.setSize (40, 20);
    EXPECT_EQ (button.getButtonText(), "Off");
    EXPECT_TRUE (button.usesDefaultDrawing());
    button.setImages (on, off, hover);
    EXPECT_EQ (vardextest::paintToImage (button).getPixelAt (20, 10), juce::Colours::green);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (vardextest::paintToImage (button).getPixelAt (20, 10), juce::Colours::red);

    // A press marks it pressed until release, and a click toggles it.
    button.setToggleState (false, juce::dontSendNotification);
    button.mouseDown (vardextest::mouseAt (button, 5, 5));
    EXPECT_TRUE (button.isPressed());
    button.mouseUp (vardextest::mouseAt (button, 5, 5));
    EXPECT_FALSE (button.isPressed());
}

TEST (ImageToggleButton, DefaultDrawingUsesTheLookAndFeel)
{
    VardexLookAndFeel lf;
    ImageToggleButton button;
    button.setLookAndFeel (&lf);
    button.setSize (80, 30);
    button.setButtonText ("Sync");

    // Off: an outline inset by 2 in the button-on colour, nothing filled inside.
    auto image = vardextest::paintToImage (button);
    // The outline is inset by 2, so x = 2 at half height (15 of 30) lies on its left edge, while
    // (6, 6) is inside it. Alpha 0 there also relies on the test image starting out transparent.
    EXPECT_EQ (image.getPixelAt (2, 15).getARGB(), 0xfff0ffffu);
    EXPECT_EQ (image.getPixelAt (6, 6).getAlpha(), 0);

    // On: filled.
    button.setToggleState (true, juce::dontSendNotification);
    image = vardextest::paintToImage (button);
    EXPECT_EQ (image.getPixelAt (6, 6).getARGB(), 0xfff0ffffu);
    // JUCE expects no component to refer to a look and feel when that is destroyed. Detaching it
    // here, together with declaring lf before the button, keeps that true.
    button.setLookAndFeel (nullptr);
}

TEST (ImageToggleButton, HoverGlowUsesTheSecondAccentWhenAsked)
{
    // The glow itself: a radial gradient from the colour at alpha 102 in the centre.
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    {
        // The inner scope destroys the Graphics object, finishing the drawing, before pixels are
        // read back.
        juce::Graphics g (image);
        calvet::CalvetDefaultLookAndFeel::drawHoverGlow (g, 100, 40, juce::Colour (0xff0000ff));
    }
    const auto centre = image.getPixelAt (50, 20);
    EXPECT_NEAR (centre.getAlpha(), 102, 3);
    // Pixels are read back without premultiplied alpha: at alpha 102 a premultiplied blue could
    // reach only about 102, never 200.
    EXPECT_GT (centre.getBlue(), 200);
    EXPECT_LT (image.getPixelAt (98, 38).getAlpha(), 40);

    // Both components define both colours, so the mere presence of 0xd56e cannot decide the
    // result; the "Colour2" property has to.
    juce::Component plain, second;
    plain.setColour (0xd56d, juce::Colours::red);
    plain.setColour (0xd56e, juce::Colours::blue);
    second.setColour (0xd56d, juce::Colours::red);
    second.setColour (0xd56e, juce::Colours::blue);
    second.getProperties().set ("Colour2", true);
    EXPECT_EQ (calvet::CalvetDefaultLookAndFeel::findAccentColour (plain), juce::Colours::red);
    EXPECT_EQ (calvet::CalvetDefaultLookAndFeel::findAccentColour (second), juce::Colours::blue);
}

TEST (OnOffButton, DiscColoursAndHighlight)
{
    // The disc stays centred in both sizes: (40 - 20) / 2 = 10 and (40 - 24) / 2 = 8.
    EXPECT_EQ (OnOffButton::discBounds (40, 40, false), juce::Rectangle<int> (10, 10, 20, 20));
    EXPECT_EQ (OnOffButton::discBounds (40, 40, true), juce::Rectangle<int> (8, 8, 24, 24));

    VardexLookAndFeel lf;
    lf.setColour (234, juce::Colours::red);
    lf.setColour (235, juce::Colours::grey);
    lf.setColour (0xd56d, juce::Colours::white);
    OnOffButton button;
    button.setLookAndFeel (&lf);
    button.setSize (40, 40);
    EXPECT_EQ (button.getTooltip(), "Enable or disable");

    auto image = vardextest::paintToImage (button);
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::grey);
    // The 20-pixel disc starts at y = 10, so (20, 10) is on its top edge, where the outline covers
    // the fill. White, grey and red are all different, so outline and fill cannot be mistaken for
    // each other.
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colours::white) << "accent outline";

    button.setToggleState (true, juce::dontSendNotification);
    button.highlighted = true;
    image = vardextest::paintToImage (button);
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (20, 10).getARGB(), 0xff333333u) << "dark outline while highlighted";
    button.setLookAndFeel (nullptr);
}

TEST (QuixComboBox, StepButtonsMoveOneItemWithoutWrapping)
{
    // Passing true creates the step buttons. The items get ids 1 to 3, which makes "Square" the
    // last one.
    QuixComboBox box (true);
    box.addItemList ({ "Sine", "Saw", "Square" }, 1);
    box.setSize (200, 30);
    int changes = 0;
    box.onChange = [&] { ++changes; };

    // Selected silently, so that the change counter still stands at 0 when the steps begin.
    box.setSelectedId (3, juce::dontSendNotification);
    box.buttonClicked (box.getNextButton());
    EXPECT_EQ (box.getSelectedId(), 3) << "no wrap past the end";

    box.buttonClicked (box.getPreviousButton());
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (changes, 0) << "the change is announced asynchronously";
    dispatchMessages();
    EXPECT_EQ (changes, 1);

    // The first step goes from id 2 to 1; the second finds no earlier item and leaves the
    // selection alone.
    box.buttonClicked (box.getPreviousButton());
    box.buttonClicked (box.getPreviousButton());
    EXPECT_EQ (box.getSelectedId(), 1) << "no wrap before the start";

    // Step buttons show while hovered and hide after a selection change.
    box.mouseEnter (vardextest::mouseAt (box, 100, 15));
    EXPECT_TRUE (box.getNextButton()->isVisible());
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (box.getNextButton()->isVisible());
    box.mouseEnter (vardextest::mouseAt (box, 100, 15));
    // x = 300 is beyond the box's 200 pixels, so the pointer has left the whole box rather than
    // moved onto a step button at one of its ends.
    box.mouseExit (vardextest::mouseAt (box, 300, 15));
    EXPECT_FALSE (box.getPreviousButton()->isVisible());
    EXPECT_EQ (box.getPreviousButton()->getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    // Each button is 40 wide and as high as the box, the right one starting at 200 - 40 = 160.
    // Their bounds stay valid while they are hidden.
    EXPECT_EQ (box.getNextButton()->getBounds(), juce::Rectangle<int> (160, 0, 40, 30));
}

TEST (QuixComboBox, ShortTextsAndTheListMenu)
{
    // A string literal converts to bool more readily than to juce::String, so the null step button
    // checked below also proves that the text constructor was chosen and not the bool one used
    // with true above.
    QuixComboBox box ("Filter type");
    EXPECT_EQ (box.getName(), "Filter type");
    EXPECT_EQ (box.getPreviousButton(), nullptr);
    box.addItemList ({ "Low Pass 12", "High Pass 12", "Band Pass" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    EXPECT_EQ (box.getDisplayedText(), "High Pass 12");
    // Short texts are matched to items by position: id 2 is the second item, hence "HP". Assigning
    // the list is enough, as the displayed text is worked out on request.
    box.shortItemTexts = { "LP", "HP", "BP" };
    EXPECT_EQ (box.getDisplayedText(), "HP");

    calvet::FakeMenuRunner menus;
    menus.choose = [] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, "Band Pass"); };
    // The override must be active before showPopup() and lasts until the end of the scope, so the
    // fake has to be declared first. It answers during the call, which is why the new selection
    // can be checked without dispatching messages.
    calvet::MenuRunner::ScopedOverride useFake (menus);
    box.showPopup();
    ASSERT_EQ (menus.lastItems().size(), 3);
    EXPECT_TRUE (menus.lastItems()[1].isTicked) << "the current item is ticked";
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getDisplayedText(), "BP");
}

TEST (QuixComboBox, ProgressBar)
{
    VardexLookAndFeel lf;
    lf.setColour (0xd56d, juce::Colours::red);
    QuixComboBox box (false);
    box.setLookAndFeel (&lf);
    box.setDrawOutline (false);
    box.setSize (100, 30);
    float progress = 0.5f;
    // The box keeps the pointer, not the value: the loop below changes progress and repaints
    // without calling this again.
    box.setProgressValue (&progress);
    EXPECT_EQ (box.getTimerInterval(), 100);

    struct Case { float value; int barEnd; };
    // On a box 100 wide, 0.5 gives a bar ending at x = 50, so 1 and 48 are red while 52 and 98 are
    // not. A finished load (1.0), an unstarted one (0.0) and NaN draw no bar. NaN fails every
    // ordered comparison, so range checks need to allow for it.
    for (const auto& c : { Case { 0.5f, 50 }, Case { 1.0f, 0 }, Case { 0.0f, 0 }, Case { std::nanf (""), 0 } })
    {
        progress = c.value;
        const auto image = vardextest::paintToImage (box);
        for (int x : { 1, 48, 52, 98 })
            EXPECT_EQ (image.getPixelAt (x, 2) == juce::Colours::red, x < c.barEnd) << c.value << " at " << x;
        EXPECT_NE (image.getPixelAt (10, 5), juce::Colours::red) << "4 pixels high";
    }

    // A loader publishes its progress as an atomic.
    std::atomic<float> published { 0.5f };
    // The plain progress variable is NaN after the loop and would draw nothing, so a red pixel
    // here shows that the atomic has taken its place.
    box.setProgressValue (&published);
    EXPECT_EQ (vardextest::paintToImage (box).getPixelAt (48, 2), juce::Colours::red);
    published.store (1.0f);
    EXPECT_NE (vardextest::paintToImage (box).getPixelAt (48, 2), juce::Colours::red);
    box.setLookAndFeel (nullptr);
}

TEST (TabbedScreen, LayoutsPlaceTabsAndContents)
{
    // The contents belong to the test, not to the screen, and are declared first so that they
    // outlive it.
    juce::Component a, b, c, d;
    TabbedScreen screen;
    screen.addTab ("A", &a, false);
    screen.addTab ("B", &b, true);
    screen.addTab ("C", &c, false);
    screen.addTab ("D", &d, false);
    screen.setSize (900, 1000);

    // Layout 0 (tabs at the bottom): three visible tabs share the width.
    screen.layout = 0;
    // Layout settings are plain fields that trigger nothing when assigned, so resized() is called
    // by hand after changing them. Hidden tab B keeps its index but takes no space: 900 / 3 = 300
    // for A, C and D, which puts tab 2 in the second slot.
    screen.resized();
    EXPECT_EQ (screen.getTabButton (0)->getBounds(), juce::Rectangle<int> (0, 900, 300, 100));
    EXPECT_EQ (screen.getTabButton (2)->getBounds(), juce::Rectangle<int> (300, 900, 300, 100));
    EXPECT_EQ (screen.getTabButton (3)->getBounds(), juce::Rectangle<int> (600, 900, 300, 100));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 0, 900, 900)) << "a hidden tab's content is still placed";

    // Layout 1 with bar 0.135 and a special margin on tab 1.
    screen.layout = 1;
    screen.barProportion = 0.135f;
    screen.setSpecialTabMargin (1, 0.011f);
    screen.resized();
    // The bar is 0.135 x 1000 = 135 high, leaving 865 for the content. Tab 1's margin is 0.011 x
    // 900 = 9.9, rounded to 10 on both sides, so B is 880 wide while A keeps the full 900.
    EXPECT_EQ (screen.getTabButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 300, 135));
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 135, 900, 865));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (10, 135, 880, 865));

    // Layout 2: tabs stacked on the left, content to the right.
    screen.layout = 2;
    screen.barProportion = 0.08f;
    screen.contentMargin = 0.02f;
    screen.resized();
    // The stack starts at 0.02 x 1000 = 20 and a tab is 0.08 x 1000 = 80 high, so C follows A
    // directly at y = 100 with no gap for hidden B. The content starts at 378, which is 9 + 360 +
    // 9, and takes the remaining 522 pixels.
    EXPECT_EQ (screen.getTabButton (0)->getBounds(), juce::Rectangle<int> (9, 20, 360, 80));
    EXPECT_EQ (screen.getTabButton (2)->getBounds(), juce::Rectangle<int> (9, 100, 360, 80));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (378, 20, 522, 900));
}

TEST (TabbedScreen, CurrentTabShowsOneContentAndNotifiesLastListenerFirst)
{
    juce::Component a, b, c;
    TabbedScreen screen;
    screen.addTab ("A", &a, false);
    screen.addTab ("B", &b, true);
    screen.addTab ("C", &c, false);
    EXPECT_FALSE (a.isVisible() || b.isVisible() || c.isVisible()) << "nothing shown before a tab is chosen";

    juce::StringArray log;
    RecordingTabListener first (log, "first"), second (log, "second");
    screen.addListener (&first);
    screen.addListener (&second);
    // Adding a listener twice must not notify it twice, and a null listener is ignored; the
    // two-entry log below depends on both.
    screen.addListener (&second);
    screen.addListener (nullptr);

    // A tab hidden from the bar can still be selected from code.
    screen.setCurrentTab (1);
    EXPECT_TRUE (b.isVisible());
    EXPECT_FALSE (a.isVisible() || c.isVisible());
    EXPECT_TRUE (screen.getTabButton (1)->getToggleState());
    EXPECT_EQ (log.joinIntoString (","), "second:1,first:1");

    screen.setCurrentTab (1);
    EXPECT_EQ (log.size(), 4) << "the current tab notifies again";

    // An index with no tab clears the selection: all contents are hidden and all buttons switched
    // off, yet both listeners are still told, taking the log from 4 to 6.
    screen.setCurrentTab (7);
    EXPECT_FALSE (a.isVisible() || b.isVisible() || c.isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (screen.getTabButton (i)->getToggleState());
    EXPECT_EQ (log.size(), 6);

    // A click on a tab button selects its tab.
    screen.getTabButton (2)->triggerClick();
    dispatchMessages();
    EXPECT_TRUE (c.isVisible());
    EXPECT_EQ (log[log.size() - 1], "first:2");
}

TEST (TabbedScreen, TabBarFill)
{
    juce::Component a;
    TabbedScreen screen;
    screen.addTab ("A", &a, false);
    screen.setSize (100, 100);
    screen.tabBarColour = juce::Colours::red;
    screen.barProportion = 0.2f;

    // The layout is changed here without resized(), so the fill has to follow the fields as they
    // stand when painting. With 0.2 of 100 pixels the bar covers rows 80 to 99 in layout 0 and the
    // top 20 rows in layout 1.
    screen.layout = 0;
    auto image = vardextest::paintToImage (screen);
    EXPECT_EQ (image.getPixelAt (50, 90), juce::Colours::red);
    EXPECT_NE (image.getPixelAt (50, 10), juce::Colours::red);
    screen.layout = 2;
    image = vardextest::paintToImage (screen);
    EXPECT_NE (image.getPixelAt (80, 90), juce::Colours::red) << "layout 2 paints no bar";
    EXPECT_NE (image.getPixelAt (80, 10), juce::Colours::red);
    screen.layout = 1;
    image = vardextest::paintToImage (screen);
    EXPECT_EQ (image.getPixelAt (97, 18), juce::Colours::red);
    EXPECT_NE (image.getPixelAt (50, 90), juce::Colours::red);
}

// The selected effect's tab is filled in the accent, which the factory skin also gives the
// "on" colour: its on/off disc must still read on or off like the others, a lit disc
// standing out from what surrounds it rather than showing as a ring around a hole.
TEST (OnOffButton, SelectedTabDiscReadsOnOrOffAgainstTheTabFill)
{
    // The accent and the "on" colour are deliberately equal: on a selected tab a lit disc would
    // vanish into the fill unless something darker surrounded it.
    const juce::Colour accent (0xffff6b5e), on (0xffff6b5e), off (0xff4a4e57), panel (0xff262a33);
    VardexLookAndFeel lf;
    lf.setColour (0xd56d, accent);
    lf.setColour (234, on);
    lf.setColour (235, off);
    OnOffButton button;
    button.setLookAndFeel (&lf);
    button.setSize (44, 44);

    // Weighted brightness from 0 to 255. It gives about 150 for the accent, 78 for the off colour
    // and 42 for the panel.
    auto luma = [] (juce::Colour c) { return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue(); };
    // Core and the ring just beyond the disc's outline (radius 13 of a 20-pixel disc).
    auto probe = [&] (bool state, bool selected)
    {
        button.setToggleState (state, juce::dontSendNotification);
        button.highlighted = selected;
        // The background stands in for the tab behind the button: accent when selected, panel
        // colour otherwise.
        const auto image = vardextest::paintToImage (button, selected ? accent : panel);
        return std::pair<juce::Colour, juce::Colour> { image.getPixelAt (22, 22), image.getPixelAt (22 + 13, 22) };
    };

    for (bool selected : { false, true })
    {
        const auto [onCore, onAround] = probe (true, selected);
        const auto [offCore, offAround] = probe (false, selected);
        EXPECT_EQ (onCore, on) << "selected " << selected;
        EXPECT_EQ (offCore, off) << "selected " << selected;
        // A lit disc stands out from its surroundings, an unlit one does not outshine them.
        EXPECT_GT (luma (onCore) - luma (onAround), 60.0f) << "selected " << selected;
        // Unselected, against the bare panel, the differences are about 150 - 42 = 108 and 78 - 42
        // = 36, so both limits hold. Selected, the lit disc needs surroundings darker than about
        // 90 and the unlit one needs them brighter than about 38, which the raw accent at 150
        // would fail for the lit disc.
        EXPECT_LT (luma (offCore) - luma (offAround), 40.0f) << "selected " << selected;
    }
    button.setLookAndFeel (nullptr);
}

#include "gui/effects/MultiEQComponent.h"
#include "core/VardexAudioProcessor.h"
#include "support/FakeMenuRunner.h"
#include "support/GuiTestHelpers.h"
#include <gtest/gtest.h>

namespace MultiEQComponentTests
{

namespace
{
void pumpMessages (int ms = 5)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

struct EqPanel
{
    EqPanel()
    {
        panel.attach (&state, "efRa");
        panel.setBounds (0, 0, 980, 800);
    }
    float real (const juce::String& suffix) { return state.getParameter ("efRa" + suffix)->getRealValue(); }
    juce::Point<float> handleCentre (int band) { return panel.getDisplay().handles[band].getCentre(); }

    VardexAudioProcessor processor;
    calvet::PluginState& state { processor.getPluginState() };
    MultiEQComponent panel;
};
} // namespace

// Dragging a handle drives its band: frequency across, gain (peak) or bandwidth (low- and
// high-pass) up and down, clamped at the parameters' ends when dragged past the display.
TEST (MultiEQComponent, DraggingAHandleDrivesItsBandsParameters)
{
    EqPanel eq;
    auto& display = eq.panel.getDisplay();
    const float w = (float) display.getWidth(), h = (float) display.getHeight();

    struct Case { int band; const char* type; float x, y; float hz, gainDb, bandwidth; };
    const Case cases[] = {
        { 0, "Peak", 0.5f, 0.25f, (float) EQResponse::hzAtProportion (0.5), 6.0f, -1.0f },
        { 1, "Peak", 1.3f, 1.4f, 21000.0f, -12.0f, -1.0f },
        { 2, "Lowpass", 0.2f, 0.3f, (float) EQResponse::hzAtProportion (0.2), -1000.0f, 0.7f },
        { 3, "Highpass", 0.8f, 2.0f, (float) EQResponse::hzAtProportion (0.8), -1000.0f, 0.001f },
    };
    for (const auto& c : cases)
    {
        const auto prefix = "eqB" + juce::String (c.band + 1);
        eq.panel.getTypeBox (c.band).setText (c.type, juce::sendNotificationSync);
        pumpMessages();
        const auto start = eq.handleCentre (c.band);
        display.mouseDown (vardextest::mouseAt (display, start.x, start.y));
        display.mouseDrag (vardextest::mouseAt (display, c.x * w, c.y * h, juce::ModifierKeys::leftButtonModifier, true, nullptr, start));
        display.mouseUp (vardextest::mouseAt (display, c.x * w, c.y * h, {}, true, nullptr, start));
        pumpMessages();

        EXPECT_NEAR (eq.real (prefix + "F"), c.hz, c.hz * 0.01f) << prefix;
        if (c.gainDb > -100.0f)
        {
            EXPECT_NEAR (eq.real (prefix + "G"), c.gainDb, 0.05f) << prefix;
        }
        if (c.bandwidth >= 0.0f)
        {
            EXPECT_NEAR (eq.real (prefix + "BW"), c.bandwidth, 0.002f) << prefix;
        }

        // The handle's centre follows the mouse inside the display.
        if (c.x <= 1.0f && c.y <= 1.0f)
        {
            EXPECT_NEAR (eq.handleCentre (c.band).x, c.x * w, 1.0f) << prefix;
            EXPECT_NEAR (eq.handleCentre (c.band).y, c.y * h, 1.5f) << prefix;
        }
    }
}

// A handle pressed off its centre keeps the offset to the pointer that the press gave it: a
// move straight up or down leaves the frequency as it was, a move across changes it by the
// pixels moved and no more (the display is 934 x 550 px: 30 Hz to 21 kHz across, +12 to
// -12 dB or a bandwidth of 1 to 0 down, which reads as its place in 0.001 to 0.99); past the
// top and left edges the handle stops there.
TEST (MultiEQComponent, AGrabbedHandleKeepsItsOffsetToThePointer)
{
    struct Case
    {
        int band;
        const char* type;
        juce::Point<float> grab, move;          // from the handle's centre; from the press
        const char* frequency;
        const char* level;                      // the gain of a peak, the bandwidth of a pass band
    };
    const Case cases[] = {
        { 0, "Peak",     { 10.0f, 0.0f },    { 0.0f, 55.0f },      "50.00 hz", "-2.40 dB" },
        { 0, "Peak",     { -8.0f, 9.0f },    { 20.0f, 0.0f },      "57.53 hz", "+0.00 dB" },
        { 1, "Lowpass",  { 6.0f, -10.0f },   { 0.0f, -55.0f },     "300.00 hz", "20.1%" },
        { 3, "Highpass", { -10.0f, 10.0f },  { -20.0f, 0.0f },     "8691.15 hz", "10.0%" },
        { 2, "Peak",     { 10.0f, -10.0f },  { -2000.0f, -900.0f }, "30.00 hz", "+12.00 dB" },
    };
    for (const auto& c : cases)
    {
        const auto prefix = "efRaeqB" + juce::String (c.band + 1);
        SCOPED_TRACE (prefix + " " + c.type + ", grabbed at " + c.grab.toString() + ", moved by " + c.move.toString());
        EqPanel eq;
        auto& display = eq.panel.getDisplay();
        ASSERT_EQ (display.getWidth(), 934);
        ASSERT_EQ (display.getHeight(), 550);
        eq.panel.getTypeBox (c.band).setText (c.type, juce::sendNotificationSync);
        pumpMessages();
        auto* level = eq.state.getParameter (prefix + (juce::String (c.type) == "Peak" ? "G" : "BW"));

        const auto press = eq.handleCentre (c.band) + c.grab;
        display.mouseDown (vardextest::mouseAt (display, press.x, press.y));
        for (int step = 1; step <= 2; ++step)
        {
            const auto p = press + c.move * ((float) step / 2.0f);
            display.mouseDrag (vardextest::mouseAt (display, p.x, p.y, juce::ModifierKeys::leftButtonModifier, true, nullptr, press));
        }
        display.mouseUp (vardextest::mouseAt (display, press.x + c.move.x, press.y + c.move.y, {}, true, nullptr, press));
        pumpMessages();

        EXPECT_EQ (eq.state.getParameter (prefix + "F")->getCurrentText(), juce::String (c.frequency));
        EXPECT_EQ (level->getCurrentText(), juce::String (c.level));
    }
}

TEST (MultiEQComponent, ChangingTheTypeMovesTheHandleToItsOwnMeasure)
{
    EqPanel eq;
    auto& display = eq.panel.getDisplay();
    const float h = (float) display.getHeight();
    eq.state.getParameter ("efRaeqB2G")->setValue (0.75f);   // +6 dB
    eq.state.getParameter ("efRaeqB2BW")->setValue (0.2f);
    pumpMessages();
    EXPECT_NEAR (eq.handleCentre (1).y, 0.25f * h, 1.0f) << "peak: height from the gain";

    eq.panel.getTypeBox (1).setText ("Lowpass", juce::sendNotificationSync);
    pumpMessages();
    const float bw = eq.real ("eqB2BW");
    EXPECT_NEAR (eq.handleCentre (1).y, (1.0f - bw) * h, 1.0f) << "low-pass: height from the bandwidth";
    EXPECT_EQ (display.bands[1].type, 0);

    eq.panel.getTypeBox (1).setText ("Peak", juce::sendNotificationSync);
    pumpMessages();
    EXPECT_NEAR (eq.handleCentre (1).y, 0.25f * h, 1.0f);
}

// Host automation and state loads reach the curve too, not only the next layout.
TEST (MultiEQComponent, DisplayFollowsHostChangesOfEveryBand)
{
    EqPanel eq;
    auto& display = eq.panel.getDisplay();
    auto* gain = eq.state.getParameter ("efRaeqB3G");
    gain->setValue (gain->getValueForText ("-9"));
    auto* type = eq.state.getParameter ("efRaeqB4Ty");
    type->setValue (type->getValueForText ("Highpass"));
    pumpMessages();
    EXPECT_NEAR (display.bands[2].gainDb, -9.0f, 0.01f);
    EXPECT_EQ (display.bands[3].type, 1);

    // Band 3's share of the drawn curve cuts 9 dB at its frequency.
    const double hz = display.bands[2].frequencyHz;
    EXPECT_NEAR (EQResponse::magnitudeDb (EQResponse::coefficientsFor (display.bands[2], display.sampleRate), display.sampleRate, hz), -9.0, 0.05);
}

TEST (MultiEQComponent, RightClickOnAHandleOffersItsTypes)
{
    EqPanel eq;
    auto& display = eq.panel.getDisplay();
    calvet::FakeMenuRunner menus;
    calvet::MenuRunner::ScopedOverride useFake (menus);

    // Outside every handle: no menu.
    eq.panel.mouseDown (vardextest::mouseAt (display, 2.0f, 2.0f, juce::ModifierKeys::rightButtonModifier, false, &display));
    EXPECT_TRUE (menus.shownMenus.isEmpty());

    // The menu opens at an empty child over the handle, which gives it the panel's
    // look-and-feel, with the current type in view; the child goes with the menu.
    juce::LookAndFeel_V4 editorLook;
    eq.panel.setLookAndFeel (&editorLook);
    const int childrenBefore = eq.panel.getNumChildComponents();
    juce::Component* anchor = nullptr;
    juce::Rectangle<int> anchorBounds;
    menus.choose = [&] (const juce::PopupMenu&)
    {
        anchor = eq.panel.getBandMenuAnchor();
        if (anchor != nullptr)
        {
            EXPECT_EQ (menus.shownOptions.back().getTargetComponent(), anchor);
            anchorBounds = anchor->getBounds();
            EXPECT_EQ (anchor->getParentComponent(), &eq.panel);
            EXPECT_EQ (&anchor->getLookAndFeel(), &editorLook);
            bool clicks = true, childClicks = true;
            anchor->getInterceptsMouseClicks (clicks, childClicks);
            EXPECT_FALSE (clicks);
        }
        return 2;
    };

    const auto centre = eq.handleCentre (2);
    eq.panel.mouseDown (vardextest::mouseAt (display, centre.x, centre.y, juce::ModifierKeys::rightButtonModifier, false, &display));
    ASSERT_EQ (menus.shownMenus.size(), 1);
    juce::StringArray items;
    for (const auto& item : menus.lastItems())
        items.add (item.text + (item.isTicked ? "*" : ""));
    EXPECT_EQ (items, (juce::StringArray { "Lowpass", "Highpass", "Peak*" }));
    ASSERT_NE (anchor, nullptr);
    EXPECT_EQ (anchorBounds, eq.panel.getLocalArea (&display, display.getHandleBounds (2)));
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), 3);
    EXPECT_EQ (eq.panel.getBandMenuAnchor(), nullptr);
    EXPECT_EQ (eq.panel.getNumChildComponents(), childrenBefore);
    pumpMessages();
    EXPECT_EQ (eq.panel.getTypeBox (2).getText(), "Highpass");
    EXPECT_EQ (eq.processor.getEffectRack (0).eq->bands[2].type, 1);

    // Opened again, the new type is the one in view; dismissing changes nothing.
    menus.choose = nullptr;
    menus.nextChoice = 0;
    eq.panel.mouseDown (vardextest::mouseAt (display, eq.handleCentre (2).x, eq.handleCentre (2).y,
                                             juce::ModifierKeys::rightButtonModifier, false, &display));
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), 2);
    pumpMessages();
    EXPECT_EQ (eq.panel.getTypeBox (2).getText(), "Highpass");
    eq.panel.setLookAndFeel (nullptr);
}

TEST (MultiEQComponent, WheelOverAHandleChangesItsBandwidth)
{
    EqPanel eq;
    auto& display = eq.panel.getDisplay();
    const float before = eq.real ("eqB1BW");
    const auto centre = eq.handleCentre (0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -20.0f;
    eq.panel.mouseWheelMove (vardextest::mouseAt (display, centre.x, centre.y, {}, false, &display), wheel);
    pumpMessages();
    EXPECT_NEAR (eq.real ("eqB1BW"), before + 20.0f / (float) (eq.panel.getHeight() / 4), 0.002f);

    const float other = eq.real ("eqB2BW");
    eq.panel.mouseWheelMove (vardextest::mouseAt (display, 1.0f, 1.0f, {}, false, &display), wheel);
    pumpMessages();
    EXPECT_EQ (eq.real ("eqB2BW"), other);
}

} // namespace MultiEQComponentTests

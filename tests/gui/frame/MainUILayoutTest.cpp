#include <gtest/gtest.h>
#include "gui/frame/MainUILayout.h"
#include "gui/frame/ModulationAssignment.h"
#include <set>

namespace
{
/** Children that sit on another on purpose: the two filter panels share one place (one
    is shown), the filter tab buttons and the hidden routing slider lie on the filter
    panels' free right and left edges, and each wavetable menu button lies between its
    oscillator's step arrows, above them. */
bool overlapIsIntended (const juce::String& a, const juce::String& b)
{
    const auto pair = [&] (const char* x, const char* y) { return (a == x && b == y) || (a == y && b == x); };
    const auto onFilterPanel = [&] (const juce::String& other)
    {
        return other == "filter1TabButton" || other == "filter2TabButton" || other == "routingSlider";
    };

    if (pair ("filter1Panel", "filter2Panel"))
        return true;
    if ((a.startsWith ("filter") && a.endsWith ("Panel") && onFilterPanel (b))
        || (b.startsWith ("filter") && b.endsWith ("Panel") && onFilterPanel (a)))
        return true;
    for (const char* osc : { "oscA", "oscB" })
    {
        const auto menu = juce::String (osc) + "WavetableMenuButton";
        for (const char* arrow : { "PreviousWavetableButton", "NextWavetableButton" })
            if (pair (menu.toRawUTF8(), (juce::String (osc) + arrow).toRawUTF8()))
                return true;
    }
    return false;
}
} // namespace

// Every control the musician sees sits inside the design space and on no neighbour:
// a wrong number in the table shows as two controls drawn over each other.
TEST (MainUILayout, VisibleChildrenStayInsideTheScreenAndOffEachOther)
{
    const juce::Rectangle<int> screen (0, 0, MainUILayout::designWidth, MainUILayout::designHeight);
    const auto& children = MainUILayout::children();

    for (const auto& child : children)
    {
        if (! child.hasBounds())
            continue;
        EXPECT_TRUE (screen.contains (child.bounds)) << child.name;
    }

    for (size_t i = 0; i < children.size(); ++i)
        for (size_t j = i + 1; j < children.size(); ++j)
        {
            const auto& a = children[i];
            const auto& b = children[j];
            if (! a.hasBounds() || ! b.hasBounds() || overlapIsIntended (a.name, b.name))
                continue;
            // The tab sets are pages: their bounds must be free of every other control.
            EXPECT_FALSE (a.bounds.intersects (b.bounds)) << a.name << " overlaps " << b.name;
        }
}

// A ring shows the destination the audio thread publishes at its index, and a drop lands
// on the control whose component ID names that index: both must agree with the
// destination list, or a ring would show another control's modulation.
TEST (MainUILayout, EveryRingNamesTheDestinationOfItsOwnControl)
{
    const auto destinations = ModulationAssignment::destinationIds();
    std::set<int> rings;

    for (const auto& child : MainUILayout::children())
    {
        if (child.ring == 0)
        {
            EXPECT_TRUE (MainUILayout::componentIdFor (child).isEmpty()) << child.name;
            continue;
        }
        EXPECT_TRUE (rings.insert (child.ring).second) << "ring used twice: " << child.name;
        EXPECT_EQ (destinations[child.ring], MainUILayout::componentIdFor (child)) << child.name;
        EXPECT_EQ (child.binding, MainUILayout::Binding::slider) << child.name;
    }

    const auto* volume = MainUILayout::find ("volumeKnob");
    ASSERT_NE (volume, nullptr);
    EXPECT_EQ (MainUILayout::componentIdFor (*volume), "mLevel");
    EXPECT_EQ (juce::String (volume->id), "vol");
}

TEST (MainUILayout, NamesAreUniqueAndKnobMarginsFollowTheKnobSize)
{
    std::set<std::string> names;
    int knobsWithMargin = 0;

    for (const auto& child : MainUILayout::children())
    {
        EXPECT_TRUE (names.insert (child.name).second) << child.name;
        if (child.isKnob())
        {
            ++knobsWithMargin;
            EXPECT_EQ (child.filmStripMargin, child.bounds.getWidth() == 86 ? 8 : 6) << child.name;
        }
        else
        {
            EXPECT_EQ (child.filmStripMargin, 0) << child.name;
        }
    }
    EXPECT_EQ (knobsWithMargin, 36);
}

/*
 * Builds the popup menus for modulation destinations and for plain strings, and turns a menu
 * result back into a choice. Destinations share one numbering: 0 is none, 1 to 61 come from the
 * section table, 62 to 93 are rack 1 and 94 to 125 rack 2. Item IDs are one higher, because JUCE
 * returns 0 for a dismissed menu. The functions that build a menu and those that read its result
 * rely on the same offset, so they must change together.
 */
#include "gui/synth/DestinationMenu.h"
#include "gui/frame/MenuRunner.h"

namespace
{
    // Both racks use this table, and a text's position is its offset in the rack: "Delay Mix" at
    // position 24 is destination 86 in rack 1 and 118 in rack 2.
    const char* const rackTexts[] = {
        "Reverb PreDelay", "Reverb Size", "Reverb Width", "Reverb Mix", "Reverb Bandwidth", "Reverb Damping",
        "Reverb Modulation", "Comp Input Gain", "Comp Threshold", "Comp Ratio", "Comp Attack", "Comp Release",
        "Comp Saturation", "Comp Makeup Gain", "Phaser Speed", "Phaser Depth", "Phaser Feedback",
        "Chorus PreDelay", "Chorus Speed", "Chorus Depth", "Chorus Mix", "Delay Speed", "Delay Feedback",
        "Delay Damping", "Delay Mix", "Panner Speed", "Panner Depth", "Trance Gate Smooth",
        "Trance Gate Steps", "Trance Gate Speed", "Distortion Amount", "Distortion Mix"
    };
    // rackSize must equal the number of texts above, since the loops index by it. The ranges join
    // without a gap: 62 + 32 = 94, and 94 + 32 = 126, the number of destinations.
    constexpr int rackSize = 32, rack1First = 62, rack2First = 94;

    // Item k of a section is destination first + k, so the order of the texts carries meaning.
    struct Section
    {
        const char* name;
        int first;
        std::initializer_list<const char*> items;
    };

    // Each first is the previous first plus the previous item count, as in 5 + 8 = 13 and 13 + 9 =
    // 22. An item added in the middle would shift every later number, the racks' included.
    const Section sections[] = {
        { "Envelope", 1, { "Envelope Attack", "Envelope Decay", "Envelope Sustain", "Envelope Release" } },
        { "Oscillator A", 5, { "Osc A Pitch", "Osc A Wavetable Morph", "Osc A Level", "Osc A Pan", "Osc A Phase",
                               "Osc A Detune", "Osc A Stereo", "Osc A Filter Mix" } },
        { "Oscillator B", 13, { "Osc B Pitch", "Osc B Wavetable Morph", "Osc B Level", "Osc B Pan", "Osc B Phase",
                                "Osc B Detune", "Osc B Stereo", "Osc B FM Amount", "Osc B Filter Mix" } },
        { "Filter 1", 22, { "Filter 1 Drive", "Filter 1 Cutoff", "Filter 1 Res", "Filter 1 KeyTrack", "Filter 1 Env",
                            "Filter 1 Input", "Filter 1 Attack", "Filter 1 Hold", "Filter 1 Decay",
                            "Filter 1 Sustain", "Filter 1 Release" } },
        { "Filter 2", 33, { "Filter 2 Drive", "Filter 2 Cutoff", "Filter 2 Res", "Filter 2 KeyTrack", "Filter 2 Env",
                            "Filter 2 Input", "Filter 2 Attack", "Filter 2 Hold", "Filter 2 Decay",
                            "Filter 2 Sustain", "Filter 2 Release" } },
        { "Sub Oscillator", 44, { "Sub Pitch", "Sub Level", "Sub Drive", "Sub Filter Mix" } },
        { "Sample Oscillator", 48, { "Sample Colour", "Sample Level", "Sample Filter Mix" } },
        { "LFOs", 51, { "LFO 1 Level", "LFO 2 Level", "LFO 3 Level", "LFO 4 Level",
                        "LFO 1 Speed", "LFO 2 Speed", "LFO 3 Speed", "LFO 4 Speed" } },
        { "Global", 59, { "Master Overdrive", "Master Pitch", "Master Volume" } },
    };

    void addItem (juce::PopupMenu& menu, int index, const juce::String& text, int current)
    {
        menu.addItem (index + 1, text, true, index == current);
    }
}

juce::String DestinationMenu::itemText (int index)
{
    if (index == 0)
        return "---";
    // Index 24, for example, falls in the section that starts at 22, and offset 2 gives "Filter 1
    // Res".
    for (const auto& section : sections)
        if (index >= section.first && index < section.first + (int) section.items.size())
            return section.items.begin()[index - section.first];
    if (index >= rack1First && index < rack1First + rackSize)
        return rackTexts[index - rack1First];
    if (index >= rack2First && index < rack2First + rackSize)
        return rackTexts[index - rack2First];
    // Negative indices and those from 126 up match no range and end here.
    return {};
}

juce::PopupMenu DestinationMenu::build (int current)
{
    juce::PopupMenu menu;
    addItem (menu, 0, "---", current);
    for (const auto& section : sections)
    {
        juce::PopupMenu sub;
        int index = section.first;
        for (auto* text : section.items)
            addItem (sub, index++, text, current);

        // The racks hang below this section's own three items. The section is found by its text,
        // so renaming it in the table would drop both rack menus.
        if (juce::String (section.name) == "Global")
        {
            for (int rack = 0; rack < 2; ++rack)
            {
                juce::PopupMenu effects;
                const int first = rack == 0 ? rack1First : rack2First;
                for (int k = 0; k < rackSize; ++k)
                    addItem (effects, first + k, rackTexts[k], current);
                sub.addSubMenu (rack == 0 ? "Effect Rack 1" : "Effect Rack 2", effects);
            }
        }
        // Added only once it is filled, because the parent menu keeps its own copy.
        menu.addSubMenu (section.name, sub);
    }
    return menu;
}

int DestinationMenu::destinationFromResult (int menuResult) noexcept
{
    // Choosing "---" has ID 1 and gives 0, so a caller can tell "no destination" from a dismissed
    // menu, which gives -1.
    return menuResult - 1;
}

juce::PopupMenu DestinationMenu::buildStringMenu (const juce::String& current, const juce::StringArray& choices, int& itemToShow)
{
    juce::PopupMenu menu;
    itemToShow = 0;
    for (int i = 0; i < choices.size(); ++i)
    {
        // Duplicates are all ticked: with A, B, A and current A, items 1 and 3 get a tick and
        // itemToShow ends as 3.
        const bool ticked = choices[i] == current;
        menu.addItem (i + 1, choices[i], true, ticked);
        if (ticked)
            itemToShow = i + 1;
    }
    return menu;
}

juce::String DestinationMenu::stringFromResult (int menuResult, const juce::String& current, const juce::StringArray& choices)
{
    // Tested before the result, so an empty list gives the empty string even when the result is 0.
    if (choices.isEmpty())
        return {};
    // An ID past the end of the list counts as dismissed, which keeps the index below in range.
    if (menuResult <= 0 || menuResult > choices.size())
        return current;
    return choices[menuResult - 1];
}

void showDestinationMenu (juce::Component& target, int currentDestination, std::function<void (int)> onChosen)
{
    calvet::MenuRunner::show (DestinationMenu::build (currentDestination), &target,
                              [onChosen = std::move (onChosen)] (int result)
                              {
                                  // Also called with -1 on dismissal. Calling an empty
                                  // std::function would throw, hence the test.
                                  if (onChosen)
                                      onChosen (DestinationMenu::destinationFromResult (result));
                              });
}

void showStringMenu (juce::Component& target, const juce::String& current, const juce::StringArray& choices,
                     std::function<void (const juce::String&)> onChosen)
{
    if (choices.isEmpty())
    {
        if (onChosen)
            onChosen ({});
        return;
    }
    int itemToShow = 0;
    auto menu = DestinationMenu::buildStringMenu (current, choices, itemToShow);
    menu.setLookAndFeel (&target.getLookAndFeel());
    auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    // 0 is no item's ID, so without a match the option is left out. The call returns changed
    // options, which must be assigned back.
    if (itemToShow > 0)
        options = options.withItemThatMustBeVisible (itemToShow);
    // current and choices are captured as copies: the caller's strings may be gone when the result
    // arrives, and the ID must be read against the list the menu was built from.
    calvet::MenuRunner::show (menu, options, [current, choices, onChosen = std::move (onChosen)] (int result)
    {
        if (onChosen)
            onChosen (DestinationMenu::stringFromResult (result, current, choices));
    });
}

#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

/** The main screen's children as data: the one table that construction, layout, the
    parameter bindings, the modulation rings and the tests all read, so the screen and
    its checks can never disagree about where a control sits or what it drives.

    Bounds are in the design space of the main screen (2000 x 1200 units, scaled as a
    whole by the editor window). Rows are in creation order: later children lie above
    earlier ones. */
namespace MainUILayout
{
inline constexpr int designWidth = 2000;
inline constexpr int designHeight = 1200;

/** What kind of widget a child is, so the screen knows which class to build. */
enum class Kind
{
    centreTabs, bottomTabs, filterPanel, waveDisplay, envelopePanel,
    knob, macroKnob, wheelKnob, meterKnob,
    comboBox, sampleCombo, toggleButton, pushButton,
    hiddenSlider, numberSlider, curveSlider, macroNameEditor
};

/** How the child follows its parameter or property. */
enum class Binding
{
    none,      // drives nothing by itself (pages, push buttons, displays)
    slider,    // attachSlider: the control moves the parameter and follows it
    button,    // attachButton: the toggle state follows the parameter
    comboBox,  // attachComboBox: the selected item follows the parameter
    property,  // an editor property of the state (view state, never saved)
    text       // a saved string value of the state
};

struct Child
{
    const char* name;          // the member name, also the component's name
    Kind kind;
    juce::Rectangle<int> bounds;
    Binding binding;
    const char* id;            // parameter ID, property name or string-value ID; "" for none
    int filmStripMargin;       // knobs only: the film-strip inset; 0 elsewhere
    int ring;                  // modulation destination shown as the knob's ring; 0 for none
    bool ringNormalised;       // false where the published value is in the control's own units
    bool handledByMainScreen;  // the main screen listens to its clicks itself

    bool hasBounds() const noexcept { return ! bounds.isEmpty(); }
    bool isKnob() const noexcept { return kind == Kind::knob || kind == Kind::macroKnob; }
};

/** Every child in creation order, the content-folder page excepted (it exists only when
    the content folder is missing and is laid out by itself). */
const std::vector<Child>& children();

/** The row of the named child, or null. */
const Child* find (const char* name);

/** The component ID of a child: the destination ID of its ring ("mLevel" for the master
    volume, else the parameter ID), empty for a control without a ring. */
juce::String componentIdFor (const Child&);

/** The sub-octave items in item-ID order (IDs from 1). */
juce::StringArray subOctaveItems();
} // namespace MainUILayout

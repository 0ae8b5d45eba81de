/*
 * Turns a table of control descriptions into a working effect panel: the constructor creates a
 * knob, choice box or switch per row, attach ties each to the parameter named by rack ID plus
 * suffix, and resized places them from the table's design coordinates. The specs, controls and
 * labels vectors run in parallel, so index i means the same row in each of them. Construction
 * comes first, then attach, which also stores the state that the modulation rings read. The
 * subclasses at the end only supply their tables.
 */
#include "gui/effects/ParameterPanel.h"
#include "core/PluginState.h"
#include "gui/frame/Knob.h"
#include "gui/frame/QuixComboBox.h"
#include "gui/frame/ImageToggleButton.h"

namespace
{
using K = EffectControlSpec;
// The arguments are the top-left corner in design coordinates; the size is fixed. knobAt (88, 160)
// covers y 160 to 240, so a label at y 248 starts 8 pixels below it.
juce::Rectangle<int> knobAt (int x, int y) { return { x, y, 80, 80 }; }
} // namespace

ParameterPanel::ParameterPanel (std::vector<EffectControlSpec> controlSpecs)
    : specs (std::move (controlSpecs))
{
    // Reads the member and not the constructor's argument, which has already been moved from.
    for (const auto& spec : specs)
    {
        std::unique_ptr<juce::Component> control;
        switch (spec.kind)
        {
            case EffectControlSpec::knob:
            {
                auto knob = std::make_unique<calvet::Knob>();
                knob->setTooltip (spec.tooltip);
                // The list gets a plain pointer while controls will own the knob. Moving the
                // unique_ptr does not move the knob itself, so the pointer stays valid.
                animatedKnobs.add (knob.get());
                control = std::move (knob);
                break;
            }
            case EffectControlSpec::comboBox:
            {
                auto box = std::make_unique<calvet::QuixComboBox> (juce::String());
                box->setEditableText (false);
                box->setJustificationType (juce::Justification::centredLeft);
                box->setTextWhenNothingSelected ({});
                box->setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
                box->setTooltip (spec.tooltip);
                control = std::move (box);
                break;
            }
            case EffectControlSpec::toggle:
            {
                auto button = std::make_unique<calvet::ImageToggleButton>();
                button->setButtonText (spec.label);
                button->setTooltip (spec.tooltip);
                control = std::move (button);
                break;
            }
        }
        addAndMakeVisible (*control);
        controls.push_back (std::move (control));

        std::unique_ptr<juce::Label> label;
        if (spec.kind != EffectControlSpec::toggle && ! spec.labelBounds.isEmpty())
        {
            label = std::make_unique<juce::Label> (juce::String(), spec.label);
            label->setFont (juce::Font (25.0f, juce::Font::plain));
            label->setJustificationType (juce::Justification::centred);
            label->setEditable (false);
            // Mouse events pass through the label, so it cannot block a control it overlaps.
            label->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*label);
        }
        // Pushed even when null, to keep labels in step with specs and controls. In the delay
        // panel the rows for Sync and Ping Pong store null here.
        labels.push_back (std::move (label));
    }
    // Must come after the loop: changing the size calls resized(), which indexes controls and
    // labels for every spec.
    setSize (designSize, designSize);
}

ParameterPanel::~ParameterPanel()
{
    // The controls are members of this class and are destroyed before the base class part, so the
    // bindings have to be let go here, while the controls still exist.
    releaseBindings();
}

void ParameterPanel::attach (calvet::PluginState* state, juce::String rackId)
{
    pluginState = state;
    for (size_t i = 0; i < specs.size(); ++i)
    {
        // For rack "efRa2" and suffix "cthres" the ID is "efRa2cthres".
        const auto id = rackId + specs[i].suffix;
        auto& control = *controls[i];
        // The static_casts rely on the constructor having made the matching type for each kind, so
        // a new kind needs a case in both switches.
        switch (specs[i].kind)
        {
            case EffectControlSpec::knob:     bindSlider (id, static_cast<juce::Slider&> (control)); break;
            case EffectControlSpec::comboBox: bindComboBox (id, static_cast<juce::ComboBox&> (control)); break;
            case EffectControlSpec::toggle:   bindButton (id, static_cast<juce::Button&> (control)); break;
        }
        // A modulatable knob's ID is its destination's parameter ID: the main screen's
        // modulation drag drops onto it.
        if (specs[i].kind == EffectControlSpec::knob && specs[i].destination > 0)
            control.setComponentID (id);
    }
    setModulationDisplays (rackId);
}

// Can run again after attach to point the rings at the rack's values anew; a rack ID with a
// negative offset leaves the rings as they are.
void ParameterPanel::setModulationDisplays (juce::String rackId)
{
    const int offset = rackDestinationOffset (rackId);
    if (offset < 0)
        return;

    // Destinations in the tables are numbered for rack 1, whose block starts at 62; rack 2's
    // starts at 94. Threshold has 70, so it becomes 70 - 62 + 62 = 70 in rack 1 and 70 - 62 + 94 =
    // 102 in rack 2.
    for (size_t i = 0; i < specs.size(); ++i)
        if (specs[i].kind == EffectControlSpec::knob && specs[i].destination > 0)
            static_cast<calvet::Knob&> (*controls[i]).setModulationDisplay (modulationValue (pluginState, specs[i].destination - 62 + offset), true);
}

void ParameterPanel::resized()
{
    // The origin shifts the table's rectangles but keeps their size, so a different panel size
    // moves the controls as a group without scaling them.
    const auto origin = designOrigin();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        controls[i]->setBounds (specs[i].bounds + origin);
        if (labels[i] != nullptr)
            labels[i]->setBounds (specs[i].labelBounds + origin);
    }
}

// Searches in table order and is case-sensitive. The panel keeps ownership of the result, and an
// unknown suffix gives null.
juce::Component* ParameterPanel::getControl (const juce::String& suffix) const
{
    for (size_t i = 0; i < specs.size(); ++i)
        if (suffix == specs[i].suffix)
            return controls[i].get();
    return nullptr;
}

// The dynamic_cast gives null both for an unknown suffix and for a control that is not a knob: in
// the delay panel getControl finds "dSyn", but this returns null for it.
calvet::Knob* ParameterPanel::getKnob (const juce::String& suffix) const
{
    return dynamic_cast<calvet::Knob*> (getControl (suffix));
}

//==============================================================================
CompressorComponent::CompressorComponent()
    : ParameterPanel ({
        { K::comboBox, "Mode", "canadig", 0, "Analog/Digital mode. Analog mode changes the response of the attack/release and soft knee to mimic a tube compressor. Analog also adds extra coloration to the signal depending who high the input gain is. Digital mode has faster envelope response and less coloration.",
          { 144, 88, 136, 24 }, { 152, 120, 120, 24 } },
        { K::comboBox, "Knee", "cknee", 0, "Soft/Hard knee. A soft knee begins to compress the signal gradually around the threshold. While a hard knee will compress the signal as soon as it reaches the threshold.",
          { 296, 88, 136, 24 }, { 296, 120, 136, 24 } },
        { K::knob, "inputGain", "cingain", 69, "Increase the level of the signal in decibels before it enters the compressor.", knobAt (88, 160), { 64, 248, 120, 24 } },
        { K::knob, "Threshold", "cthres", 70, "Set the level at which the compressor starts taking effect.", knobAt (200, 160), { 184, 248, 112, 24 } },
        { K::knob, "Ratio", "cratio", 71, "The amount of attenuation to be applied from the threshold. Higher ratios will make the compressor pull the signal levels down closer to the threshold.", knobAt (312, 160), { 304, 248, 96, 24 } },
        { K::knob, "Look Ahead", "clooah", 0, "Delays the input signal so the compressor knows about peaks ahead of time. This way the compressor is likely to perform better for fast peaks.", knobAt (424, 160), { 408, 248, 112, 24 } },
        { K::knob, "Attack", "catta", 72, "Attack controls the amount of time it takes the signal to become fully compressed.", knobAt (88, 304), { 72, 392, 104, 24 } },
        { K::knob, "Release", "crele", 73, "Release is the time it takes the signal to go from compressed back to the non compressed signal.", knobAt (200, 304), { 192, 392, 96, 24 } },
        { K::knob, "Saturation", "csatu", 74, "Extra saturation added to the signal after the compression.", knobAt (312, 304), { 296, 392, 112, 24 } },
        { K::knob, "Makeup", "cmagain", 75, "Increase the signal level after the compression has taken place.", knobAt (424, 304), { 416, 392, 96, 24 } },
      })
{
}

// Speed to Mix take rack-1 destinations 83 to 86, which become 115 to 118 in rack 2. The switches
// have empty label bounds and destination 0, so they are bound but get no ring.
DelayComponent::DelayComponent()
    : ParameterPanel ({
        { K::knob, "Speed", "dSpeed", 83, "Speed of the delay in hertz. Or beats per bar in sync mode is on.", knobAt (96, 224), { 80, 312, 112, 24 } },
        { K::knob, "Feedback", "dFeed", 84, "Feeds the output of the delay back into the input.", knobAt (208, 224), { 200, 312, 96, 24 } },
        { K::knob, "Damping", "dDamp", 85, "Controls the rate at which high frequencies are dampened in the delay. Makes it sound more natural.", knobAt (320, 224), { 312, 312, 96, 24 } },
        { K::knob, "Mix", "dMix", 86, "Mix the original none delayed signal with the delayed signal.", knobAt (432, 224), { 424, 312, 96, 24 } },
        { K::toggle, "Sync", "dSyn", 0, "Set the delay to be synced to the tempo of the host.", { 96, 344, 80, 40 }, {} },
        { K::toggle, "Ping Pong", "dPing", 0, "Pingpong mode. Makes the delay switch from the left to the right with each delay.", { 232, 168, 136, 40 }, {} },
      })
{
}

// Laid out around the design area's centre (300, 300).
MultiDistortionComponent::MultiDistortionComponent()
    : ParameterPanel ({
        { K::comboBox, "Type", "disTy", 0, "Select the type of distortion to use.", { 240, 200, 120, 40 }, { 240, 248, 120, 40 } },
        { K::knob, "Amount", "disAmt", 92, "Set the amount of distortion to apply to the signal.", knobAt (200, 300), { 170, 380, 120, 40 } },
        { K::knob, "Mix", "disDW", 93, "Sets the mix amount. 0% will be a clean signal with no distortion applied while 100% is a completely distorted signal.", knobAt (330, 300), { 300, 380, 120, 40 } },
      })
{
}

// A suffix is part of the parameter ID and must match it letter for letter, including the unusual
// capitals in "pnDEp".
PannerComponent::PannerComponent()
    : ParameterPanel ({
        { K::knob, "Speed", "pnSp", 87, "Set the speed of the Panner. First number represents the number of bars and the second number represents beats. So for instance 1/4 means 4 beats per bar. The T in 1/4T stands for triplets while the D in 1/4D dotted timings. ",
          knobAt (200, 216), { 192, 304, 96, 24 } },
        { K::knob, "Depth", "pnDEp", 88, "Control the depth of the panning effect.", knobAt (320, 216), { 304, 304, 112, 24 } },
      })
{
}

PhaserComponent::PhaserComponent()
    : ParameterPanel ({
        { K::knob, "Rate", "phsp", 76, "Set the speed of the phaser modulation in hertz.", knobAt (136, 208), { 120, 296, 104, 24 } },
        { K::knob, "Depth", "phdp", 77, "Sets the depth of the phaser. Higher values mean the phaser has even more effect on the signal.", knobAt (248, 208), { 248, 296, 80, 24 } },
        { K::knob, "Feedback", "phfb", 78, "Set the feedback amount. Feeds some of the output signal back into the input of the phaser.", knobAt (360, 208), { 344, 296, 112, 24 } },
      })
{
}

// Destinations 79 to 82 lie between the phaser's 76 to 78 and the delay's 83 to 86, so another
// modulatable knob here cannot simply take the next number.
ChorusComponent::ChorusComponent()
    : ParameterPanel ({
        { K::knob, "preDelay", "cpre", 79, "Time it takes for the chorus to fully take effect.", knobAt (176, 144), { 160, 232, 112, 24 } },
        { K::knob, "Rate", "crat", 80, "Speed of the Chorus effect.", knobAt (312, 144), { 304, 232, 96, 24 } },
        { K::knob, "Depth", "cdep", 81, "Depth of the chorus effect. Higher values will give a more intense effect.", knobAt (176, 272), { 168, 360, 96, 24 } },
        { K::knob, "Mix", "cmix", 82, "Mix the dry and wet signal. 0% is the original signal without chorus. 100% means a completely chorused signal.", knobAt (313, 274), { 312, 360, 80, 24 } },
      })
{
}

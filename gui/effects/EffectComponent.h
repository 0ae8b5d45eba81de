#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>

namespace calvet { class PluginState; class Knob; }

/** Binds controls to the plug-in state's parameters and remembers them, so that
    release() can unhook the parameters that still point at those controls before the
    controls are deleted (an editor closes while the parameters live on). */
class ControlBindings
{
public:
    ~ControlBindings() { jassert (ids.isEmpty()); }

    void slider (calvet::PluginState*, const juce::String& id, juce::Slider&);
    void button (calvet::PluginState*, const juce::String& id, juce::Button&);
    void comboBox (calvet::PluginState*, const juce::String& id, juce::ComboBox&);
    /** Call before the bound controls are deleted. */
    void release();

private:
    calvet::PluginState* state = nullptr;
    juce::StringArray ids;
    juce::Array<juce::Component*> controls;
};

/** The base of every effect panel of an effect rack.

    A panel binds its controls to the parameters named by the rack ID ("efRa" or
    "efRa2") followed by each control's suffix, and points its modulatable knobs'
    rings at the rack's own destinations (rack 2 = rack 1 + 32). Panels are laid out
    in a 600 x 600 design area, centred in whatever bounds the rack panel gives them. */
class EffectComponent : public juce::Component
{
public:
    ~EffectComponent() override = default;

    /** Binds every control to rackId + its suffix and points the rings. */
    virtual void attach (calvet::PluginState* state, juce::String rackId) = 0;
    /** Points each modulatable knob at its destination for "efRa" or "efRa2"; any
        other rack ID changes nothing. */
    virtual void setModulationDisplays (juce::String rackId) = 0;
    /** Stops the knobs' ring timers, or restarts them at 66 ms. */
    virtual void setAnimationsDisabled (bool disabled);
    /** Told whenever the rack panel shows or hides the panel. */
    virtual void setShown (bool) {}

    /** The first destination index of the rack's effects: 62 for "efRa", 94 for
        "efRa2", -1 for any other ID. */
    static int rackDestinationOffset (const juce::String& rackId) noexcept;

    /** The published modulation value of destination, as a knob's ring reads it
        (null without a state or outside the destinations). */
    static const std::atomic<float>* modulationValue (calvet::PluginState* state, int destination) noexcept;

    /** Where the 600 x 600 design area starts inside the panel's bounds. */
    juce::Point<int> designOrigin() const noexcept;

    static constexpr int designSize = 600;

protected:
    /** Binding helpers; every derived destructor calls releaseBindings() first. */
    void bindSlider (const juce::String& id, juce::Slider& s) { bindings.slider (pluginState, id, s); }
    void bindButton (const juce::String& id, juce::Button& b) { bindings.button (pluginState, id, b); }
    void bindComboBox (const juce::String& id, juce::ComboBox& c) { bindings.comboBox (pluginState, id, c); }
    void releaseBindings() { bindings.release(); }

    /** Knobs whose ring timers follow setAnimationsDisabled. */
    juce::Array<calvet::Knob*> animatedKnobs;

    calvet::PluginState* pluginState = nullptr;

private:
    ControlBindings bindings;
};

/** Runs fn at once when called on the message thread, else posts it there (a host
    may restore its state, and so tell the editor's listeners, on its own thread); a
    posted fn is dropped when owner is gone by then. */
void runOnMessageThread (juce::Component& owner, std::function<void()> fn);

/** The stand-in for an effect name the rack panel does not know. */
class EmptyEffectComponent : public EffectComponent
{
public:
    ~EmptyEffectComponent() override { releaseBindings(); }
    void attach (calvet::PluginState*, juce::String) override {}
    void setModulationDisplays (juce::String) override {}
};

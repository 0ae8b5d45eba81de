/*
 * Connects effect panels to the plug-in state: it binds controls to parameters, undoes those
 * bindings, finds modulation values and moves calls to the message thread. Each successful binding
 * stores an ID and its control at the same index of two arrays, which release() walks to detach
 * them. Because release() looks up all IDs in the state stored last, one ControlBindings must be
 * used with a single state until it is released.
 */
#include "gui/effects/EffectComponent.h"
#include "core/PluginState.h"
#include "gui/frame/Knob.h"

void ControlBindings::release()
{
    if (state != nullptr)
        for (int i = 0; i < ids.size(); ++i)
            if (auto* parameter = state->getParameter (ids[i]))
            {
                auto* control = controls[i];
                // Detaches only while the parameter still points at this control. If another
                // control has been attached to it since, that newer binding is left alone.
                if (parameter->getSlider() == control || parameter->getButton() == control || parameter->getComboBox() == control)
                    parameter->detachControls();
            }
    ids.clear();
    controls.clear();
}

void ControlBindings::slider (calvet::PluginState* s, const juce::String& id, juce::Slider& control)
{
    // Without a state or a parameter of that ID, nothing is attached or recorded, so release() has
    // nothing to undo and the control stays unbound.
    if (s == nullptr || s->getParameter (id) == nullptr)
        return;
    state = s;
    s->attachSlider (id, &control);
    ids.add (id);
    controls.add (&control);
}

void ControlBindings::button (calvet::PluginState* s, const juce::String& id, juce::Button& control)
{
    if (s == nullptr || s->getParameter (id) == nullptr)
        return;
    state = s;
    s->attachButton (id, &control);
    ids.add (id);
    controls.add (&control);
}

void ControlBindings::comboBox (calvet::PluginState* s, const juce::String& id, juce::ComboBox& control)
{
    if (s == nullptr || s->getParameter (id) == nullptr)
        return;
    state = s;
    s->attachComboBox (id, &control);
    ids.add (id);
    controls.add (&control);
}

void EffectComponent::setAnimationsDisabled (bool disabled)
{
    for (auto* knob : animatedKnobs)
        knob->setAnimationsDisabled (disabled);
}

int EffectComponent::rackDestinationOffset (const juce::String& rackId) noexcept
{
    if (rackId == "efRa")
        return 62;
    // Rack 2 starts 32 destinations after rack 1: 62 + 32 = 94.
    if (rackId == "efRa2")
        return 94;
    return -1;
}

const std::atomic<float>* EffectComponent::modulationValue (calvet::PluginState* state, int destination) noexcept
{
    // Destination 0 is refused along with negative ones. The upper end is left to the matrix.
    if (state == nullptr || destination <= 0)
        return nullptr;
    if (auto* matrix = state->getModulationMatrixState())
        return matrix->getCurrentValuePointer (destination);
    return nullptr;
}

// A panel of 700 x 500 gives (50, 0): spare width is split evenly, and a side shorter than 600
// starts at 0 instead of going negative.
juce::Point<int> EffectComponent::designOrigin() const noexcept
{
    return { juce::jmax (0, (getWidth() - designSize) / 2), juce::jmax (0, (getHeight() - designSize) / 2) };
}

void runOnMessageThread (juce::Component& owner, std::function<void()> fn)
{
    // Asks for the message manager without creating one, so a call from another thread does not
    // bring it into being just for this test.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        fn();
        return;
    }

    // The owner must still exist while this line runs, as the safe pointer is made from it here.
    // It is tested again just before fn runs, so fn may use the owner.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&owner), fn = std::move (fn)]
                                     {
                                         if (safe != nullptr)
                                             fn();
                                     });
}

#include "gui/effects/EffectComponent.h"
#include "core/PluginState.h"
#include "gui/frame/Knob.h"

EffectComponent::~EffectComponent()
{
    if (pluginState == nullptr)
        return;

    for (int i = 0; i < boundIds.size(); ++i)
        if (auto* parameter = pluginState->getParameter (boundIds[i]))
        {
            auto* control = boundControls[i];
            if (parameter->getSlider() == control || parameter->getButton() == control || parameter->getComboBox() == control)
                parameter->detachControls();
        }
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
    if (rackId == "efRa2")
        return 94;
    return -1;
}

const float* EffectComponent::modulationValue (calvet::PluginState* state, int destination) noexcept
{
    static_assert (sizeof (std::atomic<float>) == sizeof (float) && std::atomic<float>::is_always_lock_free,
                   "knob rings read the published values as plain floats");
    if (state == nullptr || destination <= 0)
        return nullptr;
    if (auto* matrix = state->getModulationMatrixState())
        if (auto* value = matrix->getCurrentValuePointer (destination))
            return reinterpret_cast<const float*> (value);
    return nullptr;
}

juce::Point<int> EffectComponent::designOrigin() const noexcept
{
    return { juce::jmax (0, (getWidth() - designSize) / 2), juce::jmax (0, (getHeight() - designSize) / 2) };
}

void EffectComponent::bindSlider (const juce::String& id, juce::Slider& slider)
{
    if (pluginState == nullptr || pluginState->getParameter (id) == nullptr)
        return;
    pluginState->attachSlider (id, &slider);
    boundIds.add (id);
    boundControls.add (&slider);
}

void EffectComponent::bindButton (const juce::String& id, juce::Button& button)
{
    if (pluginState == nullptr || pluginState->getParameter (id) == nullptr)
        return;
    pluginState->attachButton (id, &button);
    boundIds.add (id);
    boundControls.add (&button);
}

void EffectComponent::bindComboBox (const juce::String& id, juce::ComboBox& box)
{
    if (pluginState == nullptr || pluginState->getParameter (id) == nullptr)
        return;
    pluginState->attachComboBox (id, &box);
    boundIds.add (id);
    boundControls.add (&box);
}

void runOnMessageThread (juce::Component& owner, std::function<void()> fn)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        fn();
        return;
    }

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&owner), fn = std::move (fn)]
                                     {
                                         if (safe != nullptr)
                                             fn();
                                     });
}

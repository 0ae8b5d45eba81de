// The parameter registry of the plug-in state: host parameters with their value
// callbacks, control binding, parameter listeners, MIDI-learn requests, and the float
// arrays saved beside the parameters.

#include "core/PluginState.h"
#include "core/NumberText.h"
#include "core/QuixAudioProcessor.h"

namespace calvet
{

// Registration order is also the host's parameter index, so calls must keep a fixed order. The
// lock covers only the append, because the update timer may be walking the list on the message
// thread; a null parameter is ignored.
void PluginState::addParameter (QuixAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    // The parameter shares the owner's callback lock as its render lock before it is listed, so
    // whoever finds it in the list can already change its value in step with the audio callback.
    if (owner != nullptr)
    {
        owner->addParameter (parameter);
        parameter->setRenderLock (&owner->getCallbackLock());
    }

    {
        const juce::ScopedLock listLock (parameterListLock);
        parameters.add (parameter);
    }
    // Subscribing calls parameterChanged at once, which is empty here; the subscription serves to
    // bring context menu choices to parameterMenuItemSelected.
    parameter->addListener (this);
}

QuixAudioParameter* PluginState::getParameter (const juce::String& id) const
{
    for (auto* p : parameters)
        if (p->getID() == id)
            return p;
    return nullptr;
}

// An empty callback gives -1 as well, just like an unknown ID.
int PluginState::addParameterCallback (const juce::String& id, QuixAudioParameter::ValueCallback callback, bool callNow)
{
    auto* parameter = getParameter (id);
    if (parameter == nullptr || ! callback)
        return -1;

    const int index = parameter->addValueCallback (callback);
    if (callNow)
    {
        // setValue stores the value and runs the callbacks under this same lock, so no other
        // thread can change the value between reading it and handing it over. Only the new
        // callback runs, not the ones already in the list.
        const QuixAudioParameter::ScopedRenderLock rendering (*parameter);
        callback (parameter->getRealValue());
    }
    return index;
}

void PluginState::clearParameterCallbacks (const juce::String& id)
{
    if (auto* parameter = getParameter (id))
        parameter->clearValueCallbacks();
}

void PluginState::attachSlider (const juce::String& id, juce::Slider* slider)
{
    if (auto* parameter = getParameter (id))
        parameter->attachSlider (slider);
}

void PluginState::attachButton (const juce::String& id, juce::Button* button)
{
    if (auto* parameter = getParameter (id))
        parameter->attachButton (button);
}

void PluginState::attachComboBox (const juce::String& id, juce::ComboBox* comboBox)
{
    // With true, the box counts as a bound control that follows value changes, opens the context
    // menu and shows the current item at once.
    if (auto* parameter = getParameter (id))
        parameter->attachComboBox (comboBox, true);
}

void PluginState::addParameterListener (const juce::String& id, QuixAudioParameter::Listener* l)
{
    if (auto* parameter = getParameter (id))
        parameter->addListener (l);
}

void PluginState::removeParameterListener (const juce::String& id, QuixAudioParameter::Listener* l)
{
    if (auto* parameter = getParameter (id))
        parameter->removeListener (l);
}

// The listener gets one parameterChanged call per parameter before this returns. Parameters
// registered later are not covered.
void PluginState::addListenerToAllParameters (QuixAudioParameter::Listener* l)
{
    for (auto* parameter : parameters)
        parameter->addListener (l);
}

// Modulation items, numbered from 3, also arrive here, but the parameter has already applied them
// to the matrix.
void PluginState::parameterMenuItemSelected (QuixAudioParameter* parameter, int item)
{
    if (item != QuixAudioParameter::midiLearnItem && item != QuixAudioParameter::midiUnlearnItem)
        return;

    // Both flags are written for every request, so a flag left from an earlier one cannot survive.
    // The release store of the pointer makes them visible to a reader that acquires it.
    midiLearnRequest.learn.store (item == QuixAudioParameter::midiLearnItem);
    midiLearnRequest.unlearn.store (item == QuixAudioParameter::midiUnlearnItem);
    midiLearnRequest.parameter.store (parameter, std::memory_order_release);
}

//==============================================================================
FloatArrayParameter* PluginState::addFloatArrayParameter (std::unique_ptr<FloatArrayParameter> array)
{
    if (array == nullptr)
        return nullptr;
    // The array itself stays in place on the heap, so the returned pointer remains valid when the
    // vector grows.
    floatArrays.push_back (std::move (array));
    return floatArrays.back().get();
}

FloatArrayParameter* PluginState::getFloatArrayParameter (const juce::String& id) const
{
    for (auto& a : floatArrays)
        if (a->id == id)
            return a.get();
    return nullptr;
}

MultiFloatArrayParameter* PluginState::addMultiFloatArrayParameter (std::unique_ptr<MultiFloatArrayParameter> array)
{
    if (array == nullptr)
        return nullptr;
    multiFloatArrays.push_back (std::move (array));
    return multiFloatArrays.back().get();
}

MultiFloatArrayParameter* PluginState::getMultiFloatArrayParameter (const juce::String& id) const
{
    for (auto& a : multiFloatArrays)
        if (a->id == id)
            return a.get();
    return nullptr;
}

} // namespace calvet

namespace calvet
{

void PluginState::writeParameterValues (juce::XmlElement& xml) const
{
    for (auto* parameter : parameters)
        xml.setAttribute (parameter->getID(), (double) parameter->getValue());
}

void PluginState::loadParameterValues (const juce::XmlElement& xml)
{
    // setValue runs value callbacks at once, so a callback can still see old values of parameters
    // registered later. A value equal to the current one runs none, and a locked parameter keeps
    // its value.
    for (auto* parameter : parameters)
    {
        const auto& id = parameter->getID();
        // A damaged attribute (not a number, or beyond any float) counts as missing: it must
        // not reach the DSP as a non-number.
        const double read = readNumberAttribute (xml, id, parameter->getDefaultValue());
        float value = toFloatOr (read, parameter->getDefaultValue());

        // presetVersionRead must be set before this loop. The conversion also receives the
        // defaults put in for missing attributes.
        if (presetVersionRead == 0 && owner != nullptr)
            value = owner->updateLegacyParameterValue (id, value);

        parameter->setValue (value);
    }
}

} // namespace calvet

namespace calvet
{

EnvelopeStages* PluginState::addEnvelopeStages (std::unique_ptr<EnvelopeStages> shape)
{
    if (shape == nullptr)
        return nullptr;
    // The shape keeps a pointer into this object; tempo is declared before envelopeStages, so the
    // shapes are destroyed first.
    shape->tempo = &tempo;
    envelopeStages.push_back (std::move (shape));
    return envelopeStages.back().get();
}

EnvelopeStages* PluginState::getEnvelopeStages (const juce::String& id) const
{
    for (auto& s : envelopeStages)
        if (s->getId() == id)
            return s.get();
    return nullptr;
}

Wavetable* PluginState::addWavetable (std::unique_ptr<Wavetable> wave)
{
    if (wave == nullptr)
        return nullptr;

    if (wave->isMultiFrame())
    {
        wave->setFolder (getWavetableFolder().getFullPathName());
        wave->setNames (getWavetableNames());
    }
    else
    {
        wave->setFolder (getWaveFolder().getFullPathName());
        wave->setNames (getWaveNames());
    }
    wave->setOwner (owner);
    wavetables.push_back (std::move (wave));
    return wavetables.back().get();
}

Wavetable* PluginState::getWavetable (const juce::String& id) const
{
    for (auto& w : wavetables)
        if (w->getId() == id)
            return w.get();
    return nullptr;
}

// Replacing the state deletes the previous one, while parameters keep the raw pointer from
// setModulationDestination and need the new one before their menus are built.
void PluginState::setModulationMatrixState (std::unique_ptr<ModulationMatrixState> state)
{
    modulationMatrixState = std::move (state);
}

} // namespace calvet

namespace calvet
{

juce::String PluginState::validEffectOrderText (const juce::String& text)
{
    // Orders come from shared presets: repeated, missing or unknown entries would run
    // an effect twice or skip one, so only a permutation of all nine is accepted.
    constexpr int numEffects = 9;
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");
    if (tokens.size() != numEffects)
        return {};

    bool seen[numEffects] = {};
    for (auto& token : tokens)
    {
        const auto t = token.trim();
        // containsOnly accepts an empty text, hence the separate test, and two digits at most keep
        // getIntValue from overflowing. "08" passes as 8, while "12" passes here and fails the
        // range check below.
        if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 2)
            return {};
        const int index = t.getIntValue();
        // Nine entries, all within 0..8 and none repeated, must include every effect, so no search
        // for missing ones is needed. In "0,1,2,3,4,5,6,7,7" the second 7 finds its flag set and
        // the order is refused.
        if (! juce::isPositiveAndBelow (index, numEffects) || seen[index])
            return {};
        seen[index] = true;
    }
    return text;
}

} // namespace calvet

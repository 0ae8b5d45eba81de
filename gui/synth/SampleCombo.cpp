#include "gui/synth/SampleCombo.h"
#include "gui/frame/DisplayName.h"
#include "gui/synth/SampleDrop.h"
#include "gui/frame/MainUI.h"
#include "core/PluginState.h"
#include "core/ParameterIDs.h"
#include "core/VardexAudioProcessor.h"

SampleCombo::SampleCombo (MainUI* owner)
    : calvet::QuixComboBox (true), mainScreen (owner)
{
}

bool SampleCombo::isInterestedInFileDrag (const juce::StringArray& files)
{
    return SampleDrop::isInterestedIn (files);
}

juce::File SampleCombo::dropFolder() const
{
    if (state == nullptr)
        return {};

    const auto& expansions = state->getPresetFolder();
    const auto pack = state->getCurrentPackFolder();
    return SampleDrop::samplesFolderFor (expansions, pack);
}

void SampleCombo::filesDropped (const juce::StringArray& files, int, int)
{
    if (state == nullptr || ! SampleDrop::isInterestedIn (files))
        return;

    const auto sample = SampleDrop::copyInto (juce::File (files[0]), dropFolder());
    if (sample == juce::File())
        return;

    setText (calvet::displayName (sample.getFileNameWithoutExtension()), juce::dontSendNotification);

    // The drop switches the sample on as a click of its button would, and the load marks the
    // sample as this product's own: the host hears each as a gesture.
    if (auto* on = state->getParameter (ParameterIDs::noOn))
    {
        const calvet::QuixAudioParameter::ScopedChangeGesture gesture (on);
        on->setValueNotifyingHost (1.0f);
    }

    if (auto* processor = dynamic_cast<VardexAudioProcessor*> (state->getOwner()))
    {
        const calvet::QuixAudioParameter::ScopedChangeGesture gesture (state->getParameter (ParameterIDs::smGlowmere));
        processor->loadSample (sample.getFullPathName(), true);
    }

    if (mainScreen != nullptr)
        mainScreen->buildSampleMenu();
}

#include "gui/synth/SampleCombo.h"
#include "gui/synth/SampleDrop.h"
#include "gui/frame/MainUI.h"
#include "core/PluginState.h"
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

    // As a choice in the menu: the state names the sample, marks it as this product's own and
    // switches it on once it plays, each parameter as a gesture the host hears; a file that
    // cannot be decoded or read to its end changes none of it (the copy stays listed).
    if (auto* processor = dynamic_cast<VardexAudioProcessor*> (state->getOwner()))
        processor->chooseSample (sample.getFullPathName());

    // Lists the copy; the box shows the sample the state names.
    if (mainScreen != nullptr)
        mainScreen->buildSampleMenu();
}

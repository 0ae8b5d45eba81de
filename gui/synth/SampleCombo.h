#pragma once

#include "gui/frame/QuixComboBox.h"

namespace calvet { class PluginState; }
class MainUI;

/** The main screen's chooser of the sample the noise/sample source plays. The main
    screen fills its menu and handles a choice; the combo itself takes ".wav" files
    dropped from the desktop: the file is copied into the current sound pack's "Samples"
    folder (never over a different file of the same name) and loaded; once it plays, the
    state names it and it is switched on, as a choice in the menu is. */
class SampleCombo : public calvet::QuixComboBox,
                    public juce::FileDragAndDropTarget
{
public:
    explicit SampleCombo (MainUI* mainScreen);

    void setPluginState (calvet::PluginState* s) noexcept { state = s; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The sound pack's "Samples" folder a drop goes to now (a null File when the
        content folder is unknown). */
    juce::File dropFolder() const;

private:
    calvet::PluginState* state = nullptr;
    MainUI* mainScreen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleCombo)
};

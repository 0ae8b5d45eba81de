#pragma once

#include "gui/effects/EffectComponent.h"
#include "gui/effects/ImpulseResponseLibrary.h"
#include "gui/frame/Knob.h"
#include "gui/frame/QuixComboBox.h"
#include "core/PluginState.h"

/** The convolution reverb's response button: names the loaded response, opens the
    menu of every pack's responses, and takes a ".wav" file dropped on it. */
class IRDropButton : public juce::TextButton,
                     public juce::FileDragAndDropTarget
{
public:
    struct FileListener
    {
        virtual ~FileListener() = default;
        virtual void fileDropped (const juce::String& fullPath) = 0;
    };

    void addListener (FileListener*);
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    using juce::TextButton::addListener;

private:
    juce::Array<FileListener*> fileListeners;
};

/** The reverb's panel: algorithm choice and seven knobs; with "Convolution" the
    response button replaces Size, Damping and Modulation. */
class ReverbComponent : public EffectComponent,
                        public juce::ComboBox::Listener,
                        public juce::Button::Listener,
                        public calvet::PluginState::Listener,
                        public IRDropButton::FileListener
{
public:
    ReverbComponent();
    ~ReverbComponent() override;

    void attach (calvet::PluginState* state, juce::String rackId) override;
    void setModulationDisplays (juce::String rackId) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void stateLoaded() override;
    void fileDropped (const juce::String& fullPath) override;

    void rescanImpulseResponses();
    /** The response menu: a sub-menu per pack, item k names response k - 1 of the list;
        the responses named like the button are ticked, and so are their packs. */
    juce::PopupMenu buildImpulseResponseMenu();
    void applyImpulseResponseChoice (int chosenItemId);
    void showImpulseResponseMenu();
    void updateAlgorithmControls();

    /** Loads a response into the rack's reverb and stores the choice; tests replace it. */
    std::function<void (const juce::String& rackId, const juce::File&)> loadImpulseResponse;

    IRDropButton& getImpulseResponseButton() noexcept { return irButton; }
    calvet::QuixComboBox& getAlgorithmBox() noexcept { return algorithmBox; }
    calvet::Knob* getKnob (const juce::String& suffix);
    juce::Label* getLabel (const juce::String& text);
    const juce::Array<juce::File>& getImpulseResponses() const noexcept { return impulseResponses; }

private:
    void applyVisibility (bool convolution);
    juce::File importFolder() const;

    juce::String rackId;
    juce::Array<juce::File> impulseResponses;
    juce::Array<ImpulseResponseLibrary::Pack> packs;

    calvet::QuixComboBox algorithmBox { juce::String() };
    calvet::Knob preDelayKnob, sizeKnob, widthKnob, mixKnob, dampingKnob, highCutKnob, modulationKnob;
    juce::OwnedArray<juce::Label> labels;
    IRDropButton irButton;
    bool listening = false;
};

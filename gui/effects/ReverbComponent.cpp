/*
 * Runs the reverb page: knobs and an algorithm choice bound to the rack's parameters, plus a
 * button that picks an impulse response file or accepts one by drag and drop. A menu choice and a
 * dropped file both end in loadImpulseResponse, which attach fills in from the processor unless it
 * is already set. The folder scan yields packs for building the menu and a flat list for turning
 * an item ID back into a file. Which controls are visible depends on the algorithm, and is set
 * again on attach, on a new choice and after a state load.
 */
#include "gui/effects/ReverbComponent.h"
#include "gui/frame/DisplayName.h"
#include "gui/frame/MenuRunner.h"
#include "core/VardexAudioProcessor.h"

//==============================================================================
void IRDropButton::addListener (FileListener* l)
{
    // Null and repeated listeners are ignored. The pointers are not owned and there is no call to
    // remove one, so a listener has to outlive the button; the panel does, as the button is its
    // member.
    if (l != nullptr)
        fileListeners.addIfNotAlreadyThere (l);
}

// Other mouse buttons are dropped before the base class sees them, so a right-click neither
// presses the button nor opens the menu.
void IRDropButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        juce::TextButton::mouseDown (e);
}

bool IRDropButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first file of a drag counts. The button is hidden unless the algorithm is
    // convolution, so the other modes take no drop.
    return isVisible() && ! files.isEmpty() && ImpulseResponseLibrary::acceptsFile (files[0]);
}

void IRDropButton::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty() || ! ImpulseResponseLibrary::acceptsFile (files[0]))
        return;
    // Goes backwards and checks the index again, because a callback may change the list and
    // getUnchecked does no range check.
    for (int i = fileListeners.size(); --i >= 0;)
        if (i < fileListeners.size())
            fileListeners.getUnchecked (i)->fileDropped (files[0]);
}

//==============================================================================
namespace
{
struct KnobSpec { const char* suffix; int offset; const char* label; juce::Rectangle<int> bounds, labelBounds; const char* tooltip; };
// Row order is shared with the knobs arrays in the constructor and getKnob, and row i's label is
// labels[i + 2]. The offset is separate from the row: counted from 0, Damping is row 4 with offset
// 5 and HighCut is row 5 with offset 4. HighCut is therefore destination 62 + 4 = 66 in rack 1 and
// 94 + 4 = 98 in rack 2.
const KnobSpec knobSpecs[] = {
    { "verbPreDelay", 0, "PreDelay", { 80, 168, 80, 80 }, { 64, 256, 112, 24 }, "Reverb preDelay. Sets a delay before the full reflections of the reverb start. Predelays make the reverberation space seem larger because it takes longer for the main reflections to 'bounce' off the walls of the space." },
    { "verbSize", 1, "Size", { 192, 168, 80, 80 }, { 184, 256, 96, 24 }, "Set the size of the reverb space." },
    { "verbWidth", 2, "Width", { 240, 312, 80, 80 }, { 232, 400, 96, 24 }, "Makes the reverb tail either mono at 0% or fully stereo at 100%." },
    { "verbMix", 3, "Mix", { 416, 168, 80, 80 }, { 408, 256, 96, 24 }, "Mix the original signal with the reverb tail. 0% means the signal passes through with no reverberation. 100% means only the reverb will pass." },
    { "verbDamp", 5, "Damping", { 304, 168, 80, 80 }, { 296, 256, 96, 24 }, "Sets the level that high frequencies will fade from the reverb tail." },
    { "verbHighcut", 4, "HighCut", { 120, 312, 80, 80 }, { 104, 400, 104, 24 }, "Cuts high frequency content from the signal before entering the reverb algorithm." },
    { "verbMod", 6, "Modulation", { 360, 312, 80, 80 }, { 336, 400, 136, 24 }, "Simulates the walls of the reverb space moving at a set frequency." },
};
const juce::Rectangle<int> algorithmBounds { 192, 88, 180, 24 }, algorithmLabelBounds { 192, 120, 180, 24 };
// The button spans x 180 to 390 and y 180 to 230, across Size (x 192 to 272) and Damping (x 304 to
// 384), so it must not be visible together with them.
const juce::Rectangle<int> irLabelBounds { 180, 256, 210, 24 }, irButtonBounds { 180, 180, 210, 50 };
} // namespace

ReverbComponent::ReverbComponent()
{
    algorithmBox.setEditableText (false);
    algorithmBox.setJustificationType (juce::Justification::centredLeft);
    algorithmBox.setTextWhenNothingSelected ({});
    algorithmBox.setTooltip ("Change the algorithm of the reverb. Plate recreates the sound of a real hardware plate reverb while Room simulates a large or small room. Convolution takes the impulse response of a real world space and applies it to the signal.");
    addAndMakeVisible (algorithmBox);

    auto addLabel = [this] (const juce::String& text)
    {
        auto* label = labels.add (new juce::Label ({}, text));
        label->setFont (juce::Font (25.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    };
    // These two must come first: resized() and applyVisibility() use labels[0] and labels[1], and
    // the knob labels start at index 2.
    addLabel ("Algorithm");
    addLabel ("Impulse Response");

    calvet::Knob* knobs[] = { &preDelayKnob, &sizeKnob, &widthKnob, &mixKnob, &dampingKnob, &highCutKnob, &modulationKnob };
    for (size_t i = 0; i < std::size (knobSpecs); ++i)
    {
        knobs[i]->setTooltip (knobSpecs[i].tooltip);
        addAndMakeVisible (knobs[i]);
        animatedKnobs.add (knobs[i]);
        addLabel (knobSpecs[i].label);
    }

    irButton.setTooltip ("Select a different Impulse response. Drag and drop your own impulse responses here to add your own, must be wav files.");
    addAndMakeVisible (irButton);

    algorithmBox.addListener (this);
    // The panel is a listener of both kinds, so a plain this would be ambiguous between the two
    // addListener overloads.
    irButton.addListener (static_cast<juce::Button::Listener*> (this));
    irButton.addListener (static_cast<IRDropButton::FileListener*> (this));
    setSize (designSize, designSize);
}

ReverbComponent::~ReverbComponent()
{
    releaseBindings();
    // The state would otherwise keep a pointer to a deleted panel. The listening flag is set only
    // once attach has registered with a state.
    if (pluginState != nullptr && listening)
        pluginState->removeListener (this);
    algorithmBox.removeListener (this);
}

calvet::Knob* ReverbComponent::getKnob (const juce::String& suffix)
{
    calvet::Knob* knobs[] = { &preDelayKnob, &sizeKnob, &widthKnob, &mixKnob, &dampingKnob, &highCutKnob, &modulationKnob };
    for (size_t i = 0; i < std::size (knobSpecs); ++i)
        if (suffix == knobSpecs[i].suffix)
            return knobs[i];
    return nullptr;
}

juce::Label* ReverbComponent::getLabel (const juce::String& text)
{
    for (auto* label : labels)
        if (label->getText() == text)
            return label;
    return nullptr;
}

void ReverbComponent::attach (calvet::PluginState* state, juce::String id)
{
    pluginState = state;
    rackId = id;
    if (state == nullptr)
        return;

    state->addListener (this);
    listening = true;

    bindComboBox (rackId + "verbAlgo", algorithmBox);
    for (const auto& spec : knobSpecs)
        if (auto* knob = getKnob (spec.suffix))
        {
            bindSlider (rackId + spec.suffix, *knob);
            knob->setComponentID (rackId + spec.suffix);
        }

    irButton.setButtonText (calvet::displayName (state->getStringParameter (rackId + "vIRNa")));

    // A function set before attach is kept. Without a VardexAudioProcessor as owner it stays
    // empty, which is why its callers test it first.
    if (! loadImpulseResponse)
        if (auto* processor = dynamic_cast<VardexAudioProcessor*> (state->getOwner()))
            loadImpulseResponse = [processor] (const juce::String& rack, const juce::File& file)
                                  { processor->loadImpulseResponse (rack, file, true); };

    setModulationDisplays (rackId);
    rescanImpulseResponses();
    // Reads the box, so it has to follow bindComboBox.
    updateAlgorithmControls();
}

void ReverbComponent::setModulationDisplays (juce::String id)
{
    const int offset = rackDestinationOffset (id);
    if (offset < 0)
        return;
    for (const auto& spec : knobSpecs)
        if (auto* knob = getKnob (spec.suffix))
            knob->setModulationDisplay (modulationValue (pluginState, offset + spec.offset), true);
}

void ReverbComponent::resized()
{
    const auto origin = designOrigin();
    algorithmBox.setBounds (algorithmBounds + origin);
    labels[0]->setBounds (algorithmLabelBounds + origin);
    labels[1]->setBounds (irLabelBounds + origin);
    for (size_t i = 0; i < std::size (knobSpecs); ++i)
    {
        getKnob (knobSpecs[i].suffix)->setBounds (knobSpecs[i].bounds + origin);
        labels[(int) i + 2]->setBounds (knobSpecs[i].labelBounds + origin);
    }
    irButton.setBounds (irButtonBounds + origin);
}

void ReverbComponent::applyVisibility (bool convolution)
{
    irButton.setVisible (convolution);
    labels[1]->setVisible (convolution);
    for (auto* suffix : { "verbSize", "verbDamp", "verbMod" })
        getKnob (suffix)->setVisible (! convolution);
    // The texts must equal the labels in knobSpecs; one renamed there but not here would make
    // getLabel return null.
    for (auto* text : { "Size", "Damping", "Modulation" })
        getLabel (text)->setVisible (! convolution);
}

void ReverbComponent::updateAlgorithmControls()
{
    // Item 3 is the convolution choice; stateLoaded compares the parameter's value with the same
    // number.
    applyVisibility (algorithmBox.getSelectedId() == 3);
}

void ReverbComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &algorithmBox)
        updateAlgorithmControls();
}

void ReverbComponent::buttonClicked (juce::Button* button)
{
    if (button == &irButton)
        showImpulseResponseMenu();
}

void ReverbComponent::stateLoaded()
{
    // Runs inside the state load, on whichever thread the host restores from.
    runOnMessageThread (*this, [this]
    {
        if (pluginState == nullptr)
            return;
        // Asks the parameter instead of the box, so the result does not depend on whether the box
        // has caught up with the load yet.
        auto* algorithm = pluginState->getParameter (rackId + "verbAlgo");
        if (algorithm == nullptr)
            return;
        // Rounded because the value is floating point: 2.9999 has to count as 3.
        applyVisibility (juce::roundToInt (algorithm->getRealValue()) == 3);
        // Shown or not, the button names the restored response, as on a panel built now.
        irButton.setButtonText (calvet::displayName (pluginState->getStringParameter (rackId + "vIRNa")));
    });
}

void ReverbComponent::rescanImpulseResponses()
{
    packs = pluginState != nullptr ? ImpulseResponseLibrary::scan (pluginState->getPresetFolder()) : juce::Array<ImpulseResponseLibrary::Pack>();
    // Menu item k is entry k - 1 of this list, so it must be rebuilt whenever packs is.
    impulseResponses = ImpulseResponseLibrary::flatten (packs);
}

juce::PopupMenu ReverbComponent::buildImpulseResponseMenu()
{
    rescanImpulseResponses();
    // The response the rack uses is the one the state names, whatever the button shows.
    const auto current = pluginState != nullptr ? pluginState->getStringParameter (rackId + "vIRNa") : juce::String();
    juce::PopupMenu menu;
    // IDs start at 1, because a dismissed menu reports 0, and run on across packs. With packs of 2
    // and 3 files the second pack has IDs 3 to 5, and ID 4 is impulseResponses[3], its second
    // file.
    int id = 1;
    for (const auto& pack : packs)
    {
        juce::PopupMenu sub;
        for (const auto& file : pack.files)
        {
            const auto name = file.getFileNameWithoutExtension();
            // Matched by name alone, so files with the same name in two packs are both ticked.
            sub.addItem (id++, name, true, name == current);
        }
        calvet::MenuRunner::addSubMenuMarkingTicks (menu, pack.name, sub);
    }
    return menu;
}

void ReverbComponent::applyImpulseResponseChoice (int chosenItemId)
{
    // 0 means the menu was dismissed. The upper check covers a list that got shorter while the
    // menu was open, since a dropped file also triggers a rescan.
    if (chosenItemId <= 0 || chosenItemId > impulseResponses.size())
        return;
    const auto file = impulseResponses[chosenItemId - 1];
    if (loadImpulseResponse)
        loadImpulseResponse (rackId, file);
    irButton.setButtonText (calvet::displayName (file.getFileNameWithoutExtension()));
}

void ReverbComponent::showImpulseResponseMenu()
{
    auto menu = buildImpulseResponseMenu();
    // The last ticked response is brought into view (the first item when none is).
    const auto options = juce::PopupMenu::Options().withTargetComponent (&irButton)
                                                   .withItemThatMustBeVisible (juce::jmax (1, calvet::MenuRunner::lastTickedItemId (menu)));
    // The answer comes later, and the panel may be gone by then; the SafePointer turns null in
    // that case.
    calvet::MenuRunner::show (menu, options, [safe = juce::Component::SafePointer<ReverbComponent> (this)] (int id)
                              {
                                  if (safe != nullptr)
                                      safe->applyImpulseResponseChoice (id);
                              });
}

juce::File ReverbComponent::importFolder() const
{
    // "exp" comes from the saved state: only an existing pack folder directly under
    // the expansions folder is used, anything else falls back to "Factory".
    if (pluginState == nullptr || pluginState->getPresetFolder() == juce::File())
        return {};
    const auto pack = pluginState->getCurrentPackFolder();
    return pack == juce::File() ? juce::File() : pack.getChildFile ("Impulse Responses");
}

void ReverbComponent::fileDropped (const juce::String& fullPath)
{
    // juce::File expects an absolute path, so a relative one is turned away before the object is
    // built.
    if (! juce::File::isAbsolutePath (fullPath))
        return;
    const juce::File dropped (fullPath);
    const auto folder = importFolder();
    // The copy in the pack is what a saved state can find again; the dropped file
    // itself is only loaded when no copy could be made.
    const bool copied = ImpulseResponseLibrary::copyIntoFolder (pluginState != nullptr ? pluginState->getPresetFolder() : juce::File(),
                                                               dropped, folder);
    // For a dropped "Hall.wav" this is "Hall.wav" in the pack's "Impulse Responses" folder if the
    // copy worked, and otherwise the file at its old place.
    if (loadImpulseResponse)
        loadImpulseResponse (rackId, copied ? folder.getChildFile (dropped.getFileName()) : dropped);
    irButton.setButtonText (calvet::displayName (dropped.getFileNameWithoutExtension()));
    rescanImpulseResponses();
}

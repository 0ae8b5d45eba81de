/*
 * Edits one modulation envelope through a display, a scroll bar and four choice boxes, and loads
 * and saves its shape as XML. The envelope holds the settings, while the display keeps its own
 * copies of grid, mode and polarity, so each change has to reach both. A pick from a box goes
 * through comboBoxChanged to envelope and display; a change in the envelope comes back through
 * envelopeChanged, which updates the boxes silently. setEnvelope has to come before loading or
 * saving, which otherwise return false.
 */
#include "gui/synth/ModulationEnvelopeComponent.h"
#include "core/InputLimits.h"
#include "gui/frame/DisplayName.h"
#include "core/XmlText.h"
#include "core/NumberText.h"

#include <cmath>

namespace calvet
{

namespace
{
    /** Grid lines per beat of each Sync choice: Free, Eighths, Fifths, Quarters, Triplets. */
    constexpr int syncDivisions[] = { 4, 8, 5, 4, 3 };

    // Appends the comma-separated numbers of an attribute to out. One bad entry fails the whole
    // list: "0.5,,1" is refused for its empty middle entry. On failure out may already hold the
    // entries before the bad one, so callers must drop it. An empty attribute yields an empty list
    // and true; the point count check in isValidPreset then refuses it.
    bool readNumberList (const juce::XmlElement& e, const char* name, juce::Array<double>& out)
    {
        if (! e.hasAttribute (name))
            return false;

        for (auto& text : juce::StringArray::fromTokens (e.getStringAttribute (name), ",", {}))
        {
            const auto trimmed = text.trim();
            if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
                return false;

            const double v = readNumber (trimmed);
            // The character filter has already refused words such as "nan"; this catches digits
            // whose value does not come out finite.
            if (! std::isfinite (v))
                return false;

            out.add (v);
        }
        return true;
    }

    // A missing attribute passes, as settings are optional. The character check comes first
    // because getIntValue reads just the leading digits: "3x" would otherwise pass as 3. "2.0" is
    // refused too, for its point.
    bool intAttributeWithin (const juce::XmlElement& e, const char* name, int low, int high)
    {
        if (! e.hasAttribute (name))
            return true;

        const auto text = e.getStringAttribute (name).trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-"))
            return false;

        const int v = text.getIntValue();
        return v >= low && v <= high;
    }
}

ModulationEnvelopeComponent::ModulationEnvelopeComponent()
{
    scrollBar.setOpaque (false);

    for (auto [label, text] : { std::pair { &syncLabel, "Sync:" }, { &modeLabel, "Mode:" },
                                { &triggerLabel, "Trigger:" }, { &polarityLabel, "Polarity:" } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (25.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
    }
    syncLabel.setJustificationType (juce::Justification::centredLeft);
    modeLabel.setJustificationType (juce::Justification::centredLeft);
    triggerLabel.setJustificationType (juce::Justification::centredRight);
    polarityLabel.setJustificationType (juce::Justification::centredRight);

    // Item order is the stored number, so items must not be reordered: "Loop" is mode 1. Ids start
    // at 1 because a ComboBox uses 0 for no selection, which is why id - 1 gives the same number
    // as the item index. The Sync items must also stay in step with syncDivisions.
    syncBox.addItemList ({ "Free", "Eighths", "Fifths", "Quarters", "Triplets" }, 1);
    modeBox.addItemList ({ "One Shot", "Loop", "Loop-Rel", "Sustain" }, 1);
    triggerBox.addItemList ({ "First Note", "Every Note" }, 1);
    polarityBox.addItemList ({ "Positive", "Negative", "Bipolar" }, 1);

    presetButton.setButtonText (displayName (presetName));

    for (auto* c : std::initializer_list<juce::Component*> { &display, &scrollBar, &syncLabel, &syncBox, &modeLabel, &modeBox,
                                &triggerLabel, &triggerBox, &polarityLabel, &polarityBox, &presetButton,
                                &previousButton, &nextButton, &saveButton })
        addAndMakeVisible (c);

    scrollBar.addListener (this);
    for (auto* box : { &syncBox, &modeBox, &triggerBox, &polarityBox })
        box->addListener (this);
    for (auto* b : { &presetButton, &previousButton, &nextButton, &saveButton })
        b->addListener (this);
    display.addListener (this);
}

ModulationEnvelopeComponent::~ModulationEnvelopeComponent()
{
    // The tempo is reached through the envelope, so a bound envelope must still exist when the
    // panel is destroyed.
    if (envelope != nullptr)
    {
        if (envelope->tempo != nullptr)
            envelope->tempo->removeListener (this);
        envelope->removeListener (this);
    }
    display.removeListener (this);
}

void ModulationEnvelopeComponent::setEnvelope (EnvelopeStages* envelopeToEdit)
{
    // Both registrations on the former envelope are dropped before the pointer changes, or its
    // notices would keep arriving here.
    if (envelope != nullptr)
    {
        if (envelope->tempo != nullptr)
            envelope->tempo->removeListener (this);
        envelope->removeListener (this);
    }

    envelope = envelopeToEdit;
    display.setEnvelope (envelope);

    if (envelope == nullptr)
        return;

    envelope->addListener (this);
    if (envelope->tempo != nullptr)
    {
        envelope->tempo->addListener (this);
        // The listener hears of later changes only, so the current tempo is passed on at once.
        tempoChanged (envelope->tempo->getBpm(), envelope->tempo->getNumerator(), envelope->tempo->getDenominator());
    }

    // The synchronous notice runs comboBoxChanged for each box whose choice changes, and that is
    // how the display gets its grid, mode and polarity on binding.
    selectBoxesFromEnvelope (juce::sendNotificationSync);
    setPresetName (envelope->presetName);
}

void ModulationEnvelopeComponent::setVisibleSpan (float bars)
{
    display.setVisibleSpan (bars);
}

void ModulationEnvelopeComponent::addListener (Listener* l)
{
    // Null and repeated registrations are ignored, so a listener is called once per click.
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void ModulationEnvelopeComponent::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void ModulationEnvelopeComponent::selectBoxesFromEnvelope (juce::NotificationType notification)
{
    if (envelope == nullptr)
        return;

    // An index without an item leaves the box as it is instead of clearing it.
    auto select = [notification] (juce::ComboBox& box, int index)
    {
        if (juce::isPositiveAndBelow (index, box.getNumItems()))
            box.setSelectedItemIndex (index, notification);
    };

    select (syncBox, envelope->grid.load());
    select (modeBox, envelope->getMode());
    if (! triggerFromParameter)
        select (triggerBox, envelope->trigger.load());
    select (polarityBox, envelope->polarity.load());
}

void ModulationEnvelopeComponent::showGrid (int index)
{
    // Free and Quarters both draw 4 lines per beat and differ in snapping alone: index 0 turns it
    // off, index 3 turns it on. Index 2, Fifths, draws 5 lines and snaps.
    index = juce::jlimit (0, 4, index);
    const bool sync = index != 0;
    display.gridDivisions = syncDivisions[index];
    display.getGeometry().gridFactor = (float) syncDivisions[index];
    display.gridSync = sync;
    display.getGeometry().snapToGrid = sync;
    display.repaint();
}

void ModulationEnvelopeComponent::setPresetName (const juce::String& name)
{
    // The name is kept as given, and only the button shows its display form.
    presetName = name;
    presetButton.setButtonText (displayName (name));
}

//==============================================================================
void ModulationEnvelopeComponent::paint (juce::Graphics&) {}

void ModulationEnvelopeComponent::resized()
{
    // Positions are fractions of the panel. At a width of 1000 the preset button spans 695 to 835,
    // "<" 840 to 875, ">" 879 to 914 and "Save" 918 to 998.
    struct Place { juce::Component* c; float x, y, w, h; };
    const Place places[] = {
        { &display, 0.0f, 0.0f, 1.0f, 0.78f },      { &scrollBar, 0.0f, 0.78f, 1.0f, 0.08f },
        { &syncLabel, 0.0f, 0.85f, 0.05f, 0.15f },  { &syncBox, 0.05f, 0.85f, 0.08f, 0.15f },
        { &modeLabel, 0.13f, 0.85f, 0.06f, 0.15f }, { &modeBox, 0.19f, 0.85f, 0.1f, 0.15f },
        { &triggerLabel, 0.29f, 0.85f, 0.1f, 0.15f }, { &triggerBox, 0.39f, 0.85f, 0.1f, 0.15f },
        { &polarityLabel, 0.49f, 0.85f, 0.1f, 0.15f }, { &polarityBox, 0.59f, 0.85f, 0.1f, 0.15f },
        // The row's text is drawn at 0.8 of its height: "Save" needs about 0.08 of the width,
        // so the preset name gives up a little of its own.
        { &presetButton, 0.695f, 0.85f, 0.14f, 0.15f }, { &previousButton, 0.84f, 0.85f, 0.035f, 0.15f },
        { &nextButton, 0.879f, 0.85f, 0.035f, 0.15f },  { &saveButton, 0.918f, 0.85f, 0.08f, 0.15f },
    };
    for (auto& p : places)
        p.c->setBoundsRelative (p.x, p.y, p.w, p.h);

    const double w = getWidth();
    // The bar counts in pixels over twice the panel's width. At 1080 wide the limits are 0 to
    // 2160, the thumb covers 30 and one step is 10.8. The limits are set first because the current
    // range is confined to them; every resize puts the bar back at the start.
    scrollBar.setRangeLimits (0.0, 2.0 * w);
    scrollBar.setCurrentRange (0.0, 30.0);
    scrollBar.setSingleStepSize (0.01 * w);
}

void ModulationEnvelopeComponent::mouseExit (const juce::MouseEvent&)
{
    display.getValueLabel().setVisible (false);
}

void ModulationEnvelopeComponent::sliderDragEnded (juce::Slider*)
{
    display.getValueLabel().setVisible (false);
}

void ModulationEnvelopeComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    display.setScrollOffset ((float) newRangeStart);
}

void ModulationEnvelopeComponent::comboBoxChanged (juce::ComboBox* box)
{
    // A box left with no item (its parameter holds a value no item stands for) is no choice.
    if (envelope == nullptr || box == nullptr || box->getSelectedItemIndex() < 0)
        return;

    if (box == &syncBox)
    {
        const int index = juce::jlimit (0, 4, syncBox.getSelectedItemIndex());
        envelope->grid = index;
        showGrid (index);
    }
    else if (box == &modeBox)
    {
        const int mode = juce::jlimit (0, 3, modeBox.getSelectedId() - 1);
        // The display draws from its own copy, so it is set along with the envelope and then
        // repainted.
        display.modeCopy = mode;
        envelope->setMode (mode);
        display.repaint();
    }
    else if (box == &triggerBox)
    {
        envelope->trigger = juce::jlimit (0, 1, triggerBox.getSelectedItemIndex());
    }
    else if (box == &polarityBox)
    {
        const int polarity = juce::jlimit (0, 2, polarityBox.getSelectedId() - 1);
        display.polarity = polarity;
        envelope->polarity = polarity;
        display.repaint();
    }
}

void ModulationEnvelopeComponent::buttonClicked (juce::Button* b)
{
    // Stays null for a button that is not one of the four, and then no listener is called.
    void (Listener::*callback) (ModulationEnvelopeComponent*) = nullptr;

    if (b == &presetButton)        callback = &Listener::presetButtonClicked;
    else if (b == &saveButton)     callback = &Listener::saveClicked;
    else if (b == &previousButton) callback = &Listener::previousClicked;
    else if (b == &nextButton)     callback = &Listener::nextClicked;

    // Counting down lets a listener remove itself during its callback without another being
    // skipped. If several go at once, an index past the end reads as null and is passed over.
    if (callback != nullptr)
        for (int i = listeners.size(); --i >= 0;)
            if (auto* l = listeners[i])
                (l->*callback) (this);
}

void ModulationEnvelopeComponent::pointDraggedTo (int, int mouseX, int)
{
    // Scrolls one step per event, and only while the mouse is outside the panel and still moving
    // outwards. At a width of 1080, going from 1085 to 1090 scrolls right; another event at 1090,
    // or a move back to 1087, does not.
    if (mouseX > getWidth() && mouseX > lastDragX)
        scrollBar.moveScrollbarInSteps (1, juce::sendNotificationSync);
    else if (mouseX < 0 && mouseX < lastDragX)
        scrollBar.moveScrollbarInSteps (-1, juce::sendNotificationSync);

    lastDragX = mouseX;
}

void ModulationEnvelopeComponent::envelopeChanged (const juce::String&)
{
    // Silent, or the boxes would write the values straight back into the envelope that has just
    // reported them. comboBoxChanged therefore does not run, and the display's copies are set by
    // hand below.
    selectBoxesFromEnvelope (juce::dontSendNotification);
    if (envelope != nullptr)
    {
        // The grid too, as the Sync choice shows it: a restored shape brings its own.
        if (juce::isPositiveAndBelow (envelope->grid.load(), syncBox.getNumItems()))
            showGrid (envelope->grid.load());
        display.modeCopy = envelope->getMode();
        display.polarity = envelope->polarity.load();
        setPresetName (envelope->presetName);
    }
    display.repaint();
}

void ModulationEnvelopeComponent::tempoChanged (double bpm, int numerator, int denominator)
{
    display.setTempo (bpm, numerator, denominator);
}

//==============================================================================
juce::String ModulationEnvelopeComponent::presetNameFor (const juce::File& file)
{
    // Stored paths may carry either separator; the name is the last component.
    auto name = file.getFullPathName().fromLastOccurrenceOf ("/", false, false)
                                      .fromLastOccurrenceOf ("\\", false, false);
    // Only the last extension goes: "lead.v2.modEnv" becomes "lead.v2". A dot in first place does
    // not count, so ".modEnv" stays whole and the name does not end up empty.
    const int dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

bool ModulationEnvelopeComponent::savePreset (const juce::File& file)
{
    if (envelope == nullptr)
        return false;

    auto xml = envelope->createXml();
    if (! xml->writeTo (file, juce::XmlElement::TextFormat()))
        return false;

    // Reached only after a successful write, so a failed save leaves the old name in both envelope
    // and panel.
    const auto name = presetNameFor (file);
    envelope->presetName = name;
    setPresetName (name);
    return true;
}

bool ModulationEnvelopeComponent::isValidPreset (const juce::XmlElement& e)
{
    juce::Array<double> times, amps, types, curves;

    // All four lists must be present and readable before their lengths are compared.
    if (! readNumberList (e, "times", times) || ! readNumberList (e, "amps", amps)
        || ! readNumberList (e, "curveTypes", types) || ! readNumberList (e, "curves", curves))
        return false;

    const int n = times.size();
    // Equal lengths are settled here, so the loop below can use one index for all the lists.
    if (n < EnvelopeStages::minPoints || n > EnvelopeStages::maxPoints
        || amps.size() != n || types.size() != n || curves.size() != n)
        return false;

    for (int i = 0; i < n; ++i)
    {
        if (times[i] < 0.0 || amps[i] < 0.0 || amps[i] > 1.0)
            return false;
        // Curve types are read as decimals, so a fraction such as 1.5 has to be refused
        // explicitly. The curves list needs no range check here: any finite value passes.
        if (types[i] != std::floor (types[i]) || types[i] < 0.0 || types[i] > 3.0)
            return false;
    }

    // The loop limits depend on the point count: with 4 points LoopStart may be 0 to 3 and LoopEnd
    // -1 to 3.
    return intAttributeWithin (e, "LoopStart", 0, n - 1)
        && intAttributeWithin (e, "LoopEnd", -1, n - 1)
        && intAttributeWithin (e, "Mode", 0, 3)
        && intAttributeWithin (e, "Polarity", 0, 2)
        && intAttributeWithin (e, "Grid", 0, 4)
        && intAttributeWithin (e, "Trigger", 0, 1);
}

bool ModulationEnvelopeComponent::loadPreset (const juce::File& file)
{
    if (envelope == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    // The size limit is passed to the parser, and the result is checked in full before the
    // envelope is touched.
    auto xml = calvet::parseXmlFile (file, calvet::inputlimits::maxDocumentFileBytes);
    if (xml == nullptr || ! isValidPreset (*xml))
        return false;

    // A setting the file leaves out keeps the panel's current choice.
    const int currentChoices[] = { syncBox.getSelectedItemIndex(), modeBox.getSelectedItemIndex(),
                                   triggerBox.getSelectedItemIndex(), polarityBox.getSelectedItemIndex() };
    // The choices were read before this call because a change notice from the envelope runs
    // envelopeChanged, which would already have reselected the boxes.
    envelope->loadFromXml (*xml);

    const auto name = presetNameFor (file);
    envelope->presetName = name;
    setPresetName (name);

    // Selects silently, as the explicit comboBoxChanged calls at the end pass the choices on,
    // including those that did not change and would send no notice.
    auto select = [&xml] (juce::ComboBox& box, const char* attribute, int current)
    {
        box.setSelectedItemIndex (xml->hasAttribute (attribute) ? xml->getIntAttribute (attribute) : current,
                                  juce::dontSendNotification);
    };
    select (syncBox, "Grid", currentChoices[0]);
    select (modeBox, "Mode", currentChoices[1]);
    select (polarityBox, "Polarity", currentChoices[3]);
    // Choosing the file is the user's choice of its trigger too: a box bound to the trigger
    // the voices play tells its parameter, as a pick from the box does.
    if (triggerFromParameter && xml->hasAttribute ("Trigger"))
        triggerBox.setSelectedItemIndex (xml->getIntAttribute ("Trigger"), juce::sendNotificationSync);
    else
        select (triggerBox, "Trigger", currentChoices[2]);

    // The choices shown are what the envelope keeps (a file without "Grid" keeps the current Sync).
    comboBoxChanged (&syncBox);
    // Writes the shown choice over whatever loading left in the envelope. If the file has no
    // "Mode" and the box showed "Loop", mode 1 is stored again. A box without a selection writes
    // nothing.
    comboBoxChanged (&modeBox);
    comboBoxChanged (&triggerBox);
    comboBoxChanged (&polarityBox);
    return true;
}

} // namespace calvet

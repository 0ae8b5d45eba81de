#include "core/QuixAudioParameter.h"
#include "core/NumberText.h"
#include "core/ParameterType.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "gui/frame/MenuRunner.h"
#include "gui/frame/PopupDisplayComponent.h"
#include <cmath>
#include <optional>

namespace calvet
{

QuixAudioParameter::QuixAudioParameter (const juce::String& parameterId, const juce::String& name, float defaultReal,
                                        float start, float end, float interval, float skew)
    : id (parameterId), displayName (name)
{
    retiredTypes.ensureStorageAllocated (4);
    setRange (start, end, interval, skew);
    const auto r = range.get();
    setDefaultValue (r.convertTo0to1 (juce::jlimit (r.start, r.end, defaultReal)));
}

QuixAudioParameter::QuixAudioParameter (const juce::String& parameterId, const juce::String& name, ParameterType* newType)
    : id (parameterId), displayName (name)
{
    retiredTypes.ensureStorageAllocated (4);
    setParameterType (newType);
    setDefaultValue (newType != nullptr ? newType->defaultValue : 0.0f);
}

QuixAudioParameter::~QuixAudioParameter()
{
    cancelPendingUpdate();
    valueBubble.reset();
    if (auto* s = slider.getComponent())
        s->removeComponentListener (this);

    // The tempo record is gone by now, so types are deleted without detach().
    delete type.exchange (nullptr);
    for (auto* t : retiredTypes)
        delete t;

    delete callbacks.exchange (nullptr);
}

//==============================================================================
int QuixAudioParameter::nearestInteger (double v) noexcept
{
    // The default rounding mode rounds halves to the even integer.
    return (int) std::nearbyint (v);
}

double QuixAudioParameter::leadingNumber (const juce::String& text)
{
    auto t = text.trimStart();
    if (t.startsWithChar ('+'))
        t = t.substring (1);
    const auto number = t.initialSectionContainingOnly ("-0123456789.eE");
    if (number.isEmpty() || ! number.containsAnyOf ("0123456789"))
        return 0.0;
    const double v = readNumber (number);
    return std::isfinite (v) ? v : 0.0;
}

//==============================================================================
void QuixAudioParameter::setValue (float newValue)
{
    if (locked.load())
        return;

    if (std::isnan (newValue))
        return;

    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    if (value.load (std::memory_order_relaxed) == newValue)
        return;

    {
        // Storing under the lock too keeps the stored value and what the DSP last heard
        // the same when two threads set the parameter at once.
        const ScopedRenderLock rendering (*this);
        if (value.load (std::memory_order_relaxed) == newValue)
            return;

        updating.store (true);
        value.store (newValue, std::memory_order_relaxed);
        runCallbacks (getRealValueFor (newValue));
    }

    if (boundControl.load())
        requestUpdate();
}

void QuixAudioParameter::requestUpdate() noexcept
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
    else
        updateFromOtherThread.store (true);
}

void QuixAudioParameter::collectUpdateFromOtherThread()
{
    if (updateFromOtherThread.exchange (false))
        triggerAsyncUpdate();
}

juce::String QuixAudioParameter::getName (int) const
{
    return displayName;
}

juce::String QuixAudioParameter::getText (float normalisedValue, int) const
{
    return getTextFor (std::isnan (normalisedValue) ? getValue() : juce::jlimit (0.0f, 1.0f, normalisedValue));
}

float QuixAudioParameter::getValueForText (const juce::String& text) const
{
    const float v = getNormalisedForText (text);
    return std::isnan (v) ? getDefaultValue() : juce::jlimit (0.0f, 1.0f, v);
}

float QuixAudioParameter::getRealValueFor (float normalisedValue) const
{
    const TypeReader reader (*this);
    if (auto* t = type.load())
        return t->getRealValueFor (normalisedValue);
    return rangeToReal (normalisedValue);
}

float QuixAudioParameter::realToNormalised (float realValue) const
{
    const auto r = range.get();
    if (r.end <= r.start)
        return 0.0f;
    return r.convertTo0to1 (juce::jlimit (r.start, r.end, realValue));
}

juce::String QuixAudioParameter::getTextFor (float v) const
{
    if (slider != nullptr && ! slider->isEnabled())
        return "Disabled";

    {
        const TypeReader reader (*this);
        if (auto* t = type.load())
            return t->getTextFor (v);
    }

    if (comboBox != nullptr)
    {
        const int itemId = nearestInteger (rangeToReal (v));
        for (int i = 0; i < comboBox->getNumItems(); ++i)
            if (comboBox->getItemId (i) == itemId)
                return comboBox->getItemText (i);
        return {};
    }

    return juce::String (rangeToReal (v), 2);
}

float QuixAudioParameter::getNormalisedForText (const juce::String& text) const
{
    {
        const TypeReader reader (*this);
        if (auto* t = type.load())
            return t->getNormalisedForText (text);
    }
    return realToNormalised ((float) leadingNumber (text));
}

juce::String QuixAudioParameter::getPopupText() const
{
    if (comboBox != nullptr)
        return displayName + ": " + comboBox->getText();
    return displayName + ": " + getCurrentText();
}

//==============================================================================
void QuixAudioParameter::setDefaultValue (float normalisedDefault)
{
    if (std::isnan (normalisedDefault))
        normalisedDefault = 0.0f;
    defaultValue = juce::jlimit (0.0f, 1.0f, normalisedDefault);
    value.store (defaultValue);
}

void QuixAudioParameter::setRange (float start, float end, float interval, float skew)
{
    // Only the four numbers are written: the value itself is not rescaled, so the real
    // value becomes the new range's mapping of the same normalised value.
    range.set (start, end, interval, skew, false);

    if (slider != nullptr)
    {
        slider->setRange (start, end, interval);
        slider->setValue (rangeToReal (getValue()), juce::dontSendNotification);
        const ScopedRenderLock rendering (*this);
        runCallbacks (getRealValue());
    }
}

void QuixAudioParameter::setParameterType (ParameterType* newType)
{
    if (newType == nullptr)
        return;

    newType->owner = this;
    range.set (newType->range);

    if (auto* previous = type.exchange (newType))
    {
        // A value callback may swap types on the audio thread while another thread is
        // still reading the previous one: retire it, and let the message thread detach
        // and delete it later.
        {
            const juce::SpinLock::ScopedLockType sl (retiredTypesLock);
            retiredTypes.add (previous);
        }
        requestUpdate();
    }
}

void QuixAudioParameter::retireTypes()
{
    juce::Array<ParameterType*> toDelete;
    {
        const juce::SpinLock::ScopedLockType sl (retiredTypesLock);
        // A thread that read the type before it was replaced may still be using it (the
        // audio thread converting a value): try again on the next update.
        if (typeReaders.load() != 0)
        {
            if (! retiredTypes.isEmpty())
                triggerAsyncUpdate();
            return;
        }
        toDelete.swapWith (retiredTypes);
        retiredTypes.ensureStorageAllocated (4);
    }

    for (auto* t : toDelete)
    {
        t->detach();
        delete t;
    }
}

void QuixAudioParameter::setModulationDestination (ModulationMatrixState* state, int index)
{
    modulationState = state;
    destinationIndex = index;
}

//==============================================================================
int QuixAudioParameter::addValueCallback (ValueCallback callback)
{
    const juce::ScopedLock sl (callbackLock);

    auto* current = callbacks.load();
    auto fresh = std::make_unique<CallbackList>();
    fresh->reserve (juce::jmax ((size_t) 32, (current != nullptr ? current->size() : 0) + 1));
    if (current != nullptr)
        *fresh = *current;
    const int index = (int) fresh->size();
    fresh->push_back (std::move (callback));

    auto* previous = callbacks.exchange (fresh.release());
    if (previous != nullptr)
        retiredCallbackLists.emplace_back (previous);

    // Once no thread is running callbacks, no thread can still hold a replaced list:
    // any later reader loads the current one.
    if (callbackReaders.load() == 0)
        retiredCallbackLists.clear();

    return index;
}

void QuixAudioParameter::clearValueCallbacks()
{
    const juce::ScopedLock sl (callbackLock);

    if (auto* previous = callbacks.exchange (nullptr))
        retiredCallbackLists.emplace_back (previous);

    if (callbackReaders.load() == 0)
        retiredCallbackLists.clear();
}

int QuixAudioParameter::getNumValueCallbacks() const
{
    const juce::ScopedLock sl (callbackLock);
    auto* current = callbacks.load();
    return current != nullptr ? (int) current->size() : 0;
}

void QuixAudioParameter::runCallbacks (float realValue) const
{
    callbackReaders.fetch_add (1);
    if (auto* list = callbacks.load())
        for (auto& callback : *list)
            if (callback)
                callback (realValue);
    callbackReaders.fetch_sub (1);
}

void QuixAudioParameter::sendValueToCallbacks()
{
    // The render lock first, as everywhere: a polyphony rebuild holds it while it clears
    // callback lists under the list lock.
    const ScopedRenderLock rendering (*this);
    const juce::ScopedLock sl (callbackLock);
    runCallbacks (getRealValue());
}

//==============================================================================
void QuixAudioParameter::addListener (Listener* l)
{
    if (l == nullptr)
        return;
    listeners.addIfNotAlreadyThere (l);
    l->parameterChanged (this);
}

void QuixAudioParameter::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void QuixAudioParameter::handleAsyncUpdate()
{
    retireTypes();

    updating.store (true);

    // A listener may remove itself during the call.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->parameterChanged (this);

    if (slider != nullptr)
        slider->setValue (rangeToReal (getValue()), juce::dontSendNotification);
    else if (button != nullptr)
        button->setToggleState (getRealValue() != 0.0f, juce::sendNotification);
    else if (comboBox != nullptr)
        selectComboItem (comboBox, juce::sendNotification);

    if (secondComboBox != nullptr)
        selectComboItem (secondComboBox, juce::sendNotification);

    updating.store (false);
}

void QuixAudioParameter::selectComboItem (juce::ComboBox* box, juce::NotificationType notification)
{
    box->setSelectedId (nearestInteger (rangeToReal (getValue())) + comboItemIdOffset, notification);
}

//==============================================================================
void QuixAudioParameter::attachSlider (juce::Slider* s)
{
    if (s == nullptr)
        return;

    boundControl.store (true);
    if (auto* previous = slider.getComponent(); previous != nullptr && previous != s)
        previous->removeComponentListener (this);
    slider = s;
    sliderComponent = s;
    slider->addListener (this);
    slider->addComponentListener (this);
    slider->setName (displayName);
    slider->addMouseListener (this, false);
    const auto r = range.get();
    slider->setNormalisableRange ({ (double) r.start, (double) r.end, (double) r.interval, (double) r.skew, false });
    slider->setValue (rangeToReal (getValue()), juce::dontSendNotification);
}

void QuixAudioParameter::attachComboBox (juce::ComboBox* box, bool withMenu)
{
    if (box == nullptr)
        return;

    comboBox = box;
    boundControl.store (withMenu);
    comboBox->setName (displayName);
    if (withMenu)
    {
        comboBox->addMouseListener (this, false);
        selectComboItem (comboBox, juce::sendNotification);
    }
    comboBox->addListener (this);
}

void QuixAudioParameter::attachSecondComboBox (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    secondComboBox = box;
    secondComboBox->setName (displayName);
    secondComboBox->addMouseListener (this, false);
    selectComboItem (secondComboBox, juce::sendNotification);
    secondComboBox->addListener (this);
}

void QuixAudioParameter::attachButton (juce::Button* b)
{
    if (b == nullptr)
        return;

    boundControl.store (true);
    button = b;
    button->setName (displayName);
    button->addMouseListener (this, false);
    button->setToggleState (getValue() != 0.0f, juce::sendNotification);
    button->addListener (this);
}

void QuixAudioParameter::updateAttachedControls()
{
    if (slider != nullptr)
        slider->setValue (rangeToReal (getValue()), juce::dontSendNotification);
    if (button != nullptr)
        button->setToggleState (getValue() != 0.0f, juce::sendNotification);
    if (comboBox != nullptr)
        selectComboItem (comboBox, juce::sendNotification);
    if (secondComboBox != nullptr)
        selectComboItem (secondComboBox, juce::sendNotification);
}

void QuixAudioParameter::detachControls()
{
    valueBubble.reset();
    endSliderGesture();
    if (slider != nullptr)
    {
        slider->removeListener (this);
        slider->removeComponentListener (this);
        slider->removeMouseListener (this);
        slider = nullptr;
    }
    sliderComponent = nullptr;
    if (button != nullptr)
    {
        button->removeListener (this);
        button->removeMouseListener (this);
        button = nullptr;
    }
    for (auto* box : { &comboBox, &secondComboBox })
    {
        if (*box != nullptr)
        {
            (*box)->removeListener (this);
            (*box)->removeMouseListener (this);
            *box = nullptr;
        }
    }
}

//==============================================================================
void QuixAudioParameter::sliderValueChanged (juce::Slider* s)
{
    if (! updating.load())
    {
        const float x = realToNormalised ((float) s->getValue());
        setValue (x);
        sendValueChangedMessageToListeners (x);
    }
    triggerAsyncUpdate();
    updating.store (false);

    if (auto* bubble = dynamic_cast<calvet::PopupDisplayComponent*> (valueBubble.get()))
        bubble->updatePosition (getPopupText());
}

void QuixAudioParameter::sliderDragStarted (juce::Slider*)
{
    if (getParameterIndex() >= 0 && ! sliderGestureOpen)
    {
        sliderGestureOpen = true;
        beginChangeGesture();
    }
}

void QuixAudioParameter::sliderDragEnded (juce::Slider*)
{
    endSliderGesture();
}

void QuixAudioParameter::endSliderGesture()
{
    if (std::exchange (sliderGestureOpen, false))
        endChangeGesture();
}

void QuixAudioParameter::componentBeingDeleted (juce::Component& component)
{
    // Called from ~Component, when the safe pointer already reads null: compare with the
    // slider as it was attached. A drag held outside the slider (a display turning it) that
    // outlives it ends here; one the slider itself held has ended on its way out already.
    if (&component != sliderComponent)
        return;
    sliderComponent = nullptr;
    endSliderGesture();
}

void QuixAudioParameter::buttonClicked (juce::Button* b)
{
    if (! updating.load())
    {
        const bool attached = getParameterIndex() >= 0;
        if (attached)
            beginChangeGesture();
        const float x = realToNormalised (b->getToggleState() ? 1.0f : 0.0f);
        setValue (x);
        sendValueChangedMessageToListeners (x);
        if (attached)
            endChangeGesture();
    }
    updating.store (false);
}

void QuixAudioParameter::comboBoxChanged (juce::ComboBox* box)
{
    // The box also announces the item it was set to show (when it was bound, and after every
    // change of the value): that item, or no item for a value none stands for, is no choice,
    // and writing it back would round the stored value to the item's.
    const int selected = box->getSelectedId();
    const bool showsTheValue = selected == 0 || selected == nearestInteger (rangeToReal (getValue())) + comboItemIdOffset;
    if (! updating.load() && ! showsTheValue)
    {
        const bool attached = getParameterIndex() >= 0;
        if (attached)
            beginChangeGesture();
        const float x = realToNormalised ((float) (box->getSelectedId() - comboItemIdOffset));
        setValue (x);
        sendValueChangedMessageToListeners (x);
        if (attached)
            endChangeGesture();
    }
    updating.store (false);
}

void QuixAudioParameter::mouseEnter (const juce::MouseEvent&)
{
    if (slider == nullptr)
        return;

    // The bubble's font is already sized for the editor's scale ("uiRatio"), so it goes
    // into the editor itself, outside the scaled content: inside it the text would be
    // scaled twice (7.5 pixels at the default 1000 x 600). Without an editor it goes
    // into the first child of the top-level component.
    valueBubble.reset();
    juce::Component* content = slider->findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (content == nullptr)
        content = slider->getTopLevelComponent()->getChildComponent (0);
    if (content == nullptr || content == slider)
        return;

    auto bubble = std::make_unique<calvet::PopupDisplayComponent> (*slider);
    content->addChildComponent (bubble.get());
    bubble->updatePosition (getPopupText());
    bubble->setVisible (true);
    valueBubble = std::move (bubble);
}

void QuixAudioParameter::mouseExit (const juce::MouseEvent&)
{
    if (slider != nullptr)
        valueBubble.reset();
}

void QuixAudioParameter::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showContextMenu (e.eventComponent);
        if (slider != nullptr)
            valueBubble.reset();
    }
    else if (e.getNumberOfClicks() == 2 && slider != nullptr)
    {
        // The default arrives at once, inside the drag the press began on the slider (or,
        // when the slider began none, inside one of its own), as every turn's value does.
        std::optional<juce::Slider::ScopedDragNotification> ownDrag;
        if (slider->getThumbBeingDragged() < 0)
            ownDrag.emplace (*slider);
        slider->setValue (rangeToReal (defaultValue), juce::sendNotificationSync);
    }
}

//==============================================================================
juce::PopupMenu QuixAudioParameter::buildContextMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Options");
    menu.addItem (midiLearnItem, "Midi Learn", true);
    menu.addItem (midiUnlearnItem, "Midi Unlearn", learnedController.load() >= 0);

    menuRows.clear();
    firstAddItem = firstRemoveItem = removeAllItem = 0;

    if (modulationState == nullptr)
        return menu;

    const auto rows = modulationState->getRowsForDestination (destinationIndex);
    for (auto* row : rows)
        menuRows.add (row->rowIndex);

    menu.addSeparator();
    int nextItem = 3;

    for (int k = 0; k < rows.size(); ++k)
    {
        if (k == 0)
            menu.addSectionHeader ("Modulation Sources");
        juce::PopupMenu pair;
        pair.addItem (nextItem, "Enable", true, rows[k]->isEnabled());
        pair.addItem (nextItem + 1, "Disable", true, ! rows[k]->isEnabled());
        nextItem += 2;
        menu.addSubMenu (rows[k]->sourceName, pair);
    }
    if (! rows.isEmpty())
        menu.addSeparator();

    juce::PopupMenu addSources;
    firstAddItem = nextItem;
    const auto& sourceNames = modulationState->getSourceNames();
    for (int s = 1; s < sourceNames.size(); ++s)
        addSources.addItem (nextItem++, sourceNames[s]);
    menu.addSubMenu ("Add Modulation Source", addSources);

    juce::PopupMenu removeSources;
    firstRemoveItem = nextItem;
    for (auto* row : rows)
        removeSources.addItem (nextItem++, row->sourceName);
    menu.addSubMenu ("Remove Modulation Source", removeSources, ! rows.isEmpty());

    removeAllItem = nextItem;
    menu.addItem (removeAllItem, "Remove All Modulation Sources", ! rows.isEmpty());
    return menu;
}

namespace
{
/** The row a new route from source s to a destination takes: the source's own block
    of rows first (modulators 1..9 and the expression sources 10..17), then the free
    rows 36..47; -1 when every candidate row is taken. */
int findRowForSource (const ModulationMatrixState& state, int s)
{
    int row = -1;
    if (s >= 1 && s <= 9)
        row = state.findFreeRow (4 * (s - 1), 4 * (s - 1) + 3);
    else if (s >= 10 && s <= 17)
        row = state.findFreeRow (4 * s + 8, 4 * s + 11);
    if (row < 0)
        row = state.findFreeRow (36, 47);
    return row;
}

void removeRoute (ModulationMatrixState& state, int row)
{
    // A modulator's own row keeps its source; a free row is cleared whole.
    if (row >= 36)
        state.setRow (row, 0, 0, "---", "---");
    else
        state.setRowDestination (row, 0, "---");
}
} // namespace

int QuixAudioParameter::applyContextMenuChoice (int item)
{
    if (item == midiLearnItem || item == midiUnlearnItem)
        return item;
    if (modulationState == nullptr || item < 3 || firstAddItem == 0)
        return 0;

    auto& state = *modulationState;

    if (item < firstAddItem)
    {
        const int k = (item - 3) / 2;
        if (! juce::isPositiveAndBelow (k, menuRows.size()))
            return 0;
        state.setRowEnabled (menuRows[k], (item - 3) % 2 == 0);
        return item;
    }

    if (item < firstRemoveItem)
    {
        const int source = item - firstAddItem + 1;
        const int row = findRowForSource (state, source);
        if (row < 0)
            return 0;
        state.setRow (row, source, destinationIndex, state.getSourceNames()[source],
                      state.getDestinationNames()[destinationIndex]);
        return item;
    }

    if (item < removeAllItem)
    {
        const int k = item - firstRemoveItem;
        if (! juce::isPositiveAndBelow (k, menuRows.size()))
            return 0;
        removeRoute (state, menuRows[k]);
        return item;
    }

    if (item == removeAllItem)
    {
        for (int row : menuRows)
            removeRoute (state, row);
        return item;
    }

    return 0;
}

void QuixAudioParameter::showContextMenu (juce::Component* target)
{
    calvet::MenuRunner::show (buildContextMenu(), target,
                              [this] (int chosen) { notifyMenuItemSelected (applyContextMenuChoice (chosen)); });
}

void QuixAudioParameter::notifyMenuItemSelected (int item)
{
    if (item <= 0)
        return;
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->parameterMenuItemSelected (this, item);
}

} // namespace calvet

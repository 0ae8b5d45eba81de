#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/PublishedRange.h"
#include "core/ScopedOptionalLock.h"
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace calvet
{

class ParameterType;
class ModulationMatrixState;

/** A host-visible parameter of the instrument.

    It holds the value normalised to 0..1 (what the host, the saved state and the
    controls see) and maps it to the real value in parameter units (Hz, dB, ms, an item
    number) through its range, or through an owned ParameterType when one is set.

    Whenever the value changes, every value callback registered for the parameter runs
    synchronously on the calling thread with the real value. The callbacks write DSP
    state that the audio callback reads, and the host may set values from its audio
    thread and its message thread at once, so they run while the render lock is held
    (the processor's callback lock, which the host wrapper holds around every block):
    a change never lands in the middle of a block or inside another thread's callbacks.
    On the audio thread inside a block that lock is already held; elsewhere it is held
    for no longer than the callbacks take. setValue() never allocates. Bound editor
    controls and parameter listeners are refreshed afterwards by an asynchronous update
    on the message thread.

    The host addresses the parameter by its index, so this derives from the plain
    juce::AudioProcessorParameter. Host text is in the parameter's own units both ways:
    getText() formats the value the host asks about and getValueForText() maps typed
    text back through the range or type.
*/
class QuixAudioParameter : public juce::AudioProcessorParameter,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public juce::MouseListener,
                           private juce::ComponentListener,
                           private juce::AsyncUpdater
{
public:
    using ValueCallback = std::function<void (float)>;

    struct Listener
    {
        virtual ~Listener() = default;
        /** Message thread, after a value change (asynchronous) and on registration. */
        virtual void parameterChanged (QuixAudioParameter*) = 0;
        /** Message thread: the item chosen in the parameter's context menu. */
        virtual void parameterMenuItemSelected (QuixAudioParameter*, int /*item*/) {}
    };

    QuixAudioParameter (const juce::String& id, const juce::String& name, float defaultValue,
                        float start, float end, float interval, float skew);
    QuixAudioParameter (const juce::String& id, const juce::String& name, ParameterType* type);
    ~QuixAudioParameter() override;

    //==============================================================================
    float getValue() const override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override { return false; }
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return false; }

    /** The current value in parameter units. */
    virtual float getRealValue() const { return getRealValueFor (getValue()); }
    /** The real value that the normalised value v stands for. */
    virtual float getRealValueFor (float normalisedValue) const;
    /** The text of the current value. */
    juce::String getCurrentText() const { return getTextFor (getValue()); }
    /** The normalised value of a value in parameter units, kept to the range. */
    float realToNormalised (float realValue) const;

    //==============================================================================
    const juce::String& getID() const noexcept { return id; }
    void setName (const juce::String& newName) { displayName = newName; }
    juce::String getPopupText() const;

    void setDefaultValue (float normalisedDefault);
    void setRange (float start, float end, float interval, float skew);
    /** The range in use: the type's when one is set. A whole range, whatever thread is
        switching it meanwhile. */
    juce::NormalisableRange<float> getRange() const noexcept { return range.get(); }

    /** Takes ownership of the type and uses its range, text and real value from now on.
        Safe to call from a value callback on any thread: the switch is atomic, and the
        previous type stays alive until the message thread retires it, so a reader that
        still holds it never touches freed memory. The value does not change. */
    void setParameterType (ParameterType* newType);
    ParameterType* getParameterType() const noexcept { return type.load (std::memory_order_acquire); }

    void setModulationDestination (ModulationMatrixState* state, int destinationIndex);
    ModulationMatrixState* getModulationState() const noexcept { return modulationState; }
    int getDestinationIndex() const noexcept { return destinationIndex; }

    /** The lock that excludes rendering, held around every run of the value callbacks;
        none (the default) for a parameter that no processor owns. */
    void setRenderLock (const juce::CriticalSection* lock) noexcept { renderLock.store (lock); }
    const juce::CriticalSection* getRenderLock() const noexcept { return renderLock.load(); }

    /** Holds a parameter's render lock, when it has one, for as long as it lives. */
    struct ScopedRenderLock : ScopedOptionalLock
    {
        explicit ScopedRenderLock (const QuixAudioParameter& p) noexcept : ScopedOptionalLock (p.getRenderLock()) {}
    };

    /** Holds a host gesture of a parameter for as long as it lives (message thread), so
        values set meanwhile by a user's action that moves no control of the parameter
        reach the host between a begin and an end. Does nothing for null, or for a
        parameter no processor holds. */
    struct ScopedChangeGesture
    {
        explicit ScopedChangeGesture (QuixAudioParameter* p)
            : parameter (p != nullptr && p->getParameterIndex() >= 0 ? p : nullptr)
        {
            if (parameter != nullptr)
                parameter->beginChangeGesture();
        }
        ~ScopedChangeGesture()
        {
            if (parameter != nullptr)
                parameter->endChangeGesture();
        }

        QuixAudioParameter* const parameter;
        JUCE_DECLARE_NON_COPYABLE (ScopedChangeGesture)
    };

    /** While locked (during a state load) setValue() does nothing. */
    void setLocked (bool shouldBeLocked) noexcept { locked.store (shouldBeLocked); }
    bool isLocked() const noexcept { return locked.load(); }

    //==============================================================================
    // Value callbacks. The list is replaced, never edited in place: a thread running
    // the callbacks keeps reading the list it started with while the message thread
    // adds or clears, and a replaced list is freed only once no thread reads any list.
    int addValueCallback (ValueCallback callback);
    void clearValueCallbacks();
    int getNumValueCallbacks() const;
    /** Calls every callback with the real value, under the render lock (message thread):
        used when the real value changed although the normalised value did not. */
    void sendValueToCallbacks();

    //==============================================================================
    // MIDI learn: the controller number assigned to this parameter, -1 for none.
    std::atomic<int> learnedController { -1 };

    //==============================================================================
    // Controls (message thread)
    void attachSlider (juce::Slider*);
    virtual void attachComboBox (juce::ComboBox*, bool withMenu);
    virtual void attachSecondComboBox (juce::ComboBox*);
    void attachButton (juce::Button*);
    void updateAttachedControls();
    /** Lets go of the controls; a drag of the slider still in progress (the editor closing
        mid-drag) ends its gesture here, so the host always hears the end of a begin. */
    void detachControls();
    juce::Slider* getSlider() const noexcept { return slider; }
    juce::Button* getButton() const noexcept { return button; }
    juce::ComboBox* getComboBox() const noexcept { return comboBox; }

    void addListener (Listener*);
    void removeListener (Listener*);

    //==============================================================================
    // Context menu. Building and applying are separate so the choice can be applied
    // without a screen; showContextMenu() shows the built menu and applies the choice.
    enum MenuItems { midiLearnItem = 1, midiUnlearnItem = 2 };
    juce::PopupMenu buildContextMenu();
    /** Acts on an item of the menu last built; returns the item, or 0 when nothing was
        done (dismissed, or no free matrix row for a new source). */
    int applyContextMenuChoice (int item);
    void showContextMenu (juce::Component* target);
    /** Tells the listeners about a chosen item (last added first) when it is above 0. */
    void notifyMenuItemSelected (int item);

    /** Delivers a pending asynchronous update now (message thread). */
    void flushPendingUpdate() { collectUpdateFromOtherThread(); handleUpdateNowIfNeeded(); }

    /** Message thread: turns an update asked for on another thread into the asynchronous
        update. The plug-in state's update timer calls it for every parameter. */
    void collectUpdateFromOtherThread();

    //==============================================================================
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Nearest integer with ties to the even integer (2.5 -> 2, 3.5 -> 4). */
    static int nearestInteger (double v) noexcept;
    /** The decimal number the text begins with, leading spaces skipped; 0 when none. */
    static double leadingNumber (const juce::String& text);

protected:
    /** The text that the normalised value v stands for; typed parameters replace it. */
    virtual juce::String getTextFor (float normalisedValue) const;
    /** The normalised value for text in display units (not clamped). */
    virtual float getNormalisedForText (const juce::String& text) const;

    float rangeToReal (float normalisedValue) const { return range.get().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)); }
    void selectComboItem (juce::ComboBox*, juce::NotificationType);

    /** Item ID of a bound combo box minus the real value it stands for: 1 for lists
        whose values start at 0 (their items still have IDs from 1). */
    int comboItemIdOffset = 0;

    juce::String id;
    juce::String displayName;

private:
    void handleAsyncUpdate() override;
    /** Asks for the asynchronous update without posting a message off the message thread:
        JUCE's message queue allocates and locks, which the audio thread (host automation,
        MIDI learn) must not do; there it only leaves a flag. */
    void requestUpdate() noexcept;
    void runCallbacks (float realValue) const;
    void endSliderGesture();
    /** The attached slider deleted mid-drag (its panel gone) ends the drag's gesture. */
    void componentBeingDeleted (juce::Component&) override;
    void retireTypes();
    void refreshOneControl (juce::ComboBox*);

    using CallbackList = std::vector<ValueCallback>;

    ModulationMatrixState* modulationState = nullptr;
    int destinationIndex = 0;
    // Safe pointers: a panel may delete its control without detaching it first (or another
    // panel may take the parameter over), and a later detach or refresh must not touch it.
    juce::Component::SafePointer<juce::Slider> slider;
    // The same slider, kept only to recognise it in componentBeingDeleted(): by then its
    // Slider part is destroyed, so the safe pointer (which casts to Slider) reads null.
    // Never dereferenced; cleared when the slider is detached or deleted.
    const juce::Component* sliderComponent = nullptr;
    // A drag of the slider told the host its begin and not yet its end (message thread).
    bool sliderGestureOpen = false;
    juce::Component::SafePointer<juce::Button> button;
    juce::Component::SafePointer<juce::ComboBox> comboBox;
    juce::Component::SafePointer<juce::ComboBox> secondComboBox;
    std::unique_ptr<juce::Component> valueBubble;
    std::atomic<bool> locked { false };
    std::atomic<const juce::CriticalSection*> renderLock { nullptr };
    std::atomic<ParameterType*> type { nullptr };
    std::atomic<bool> updating { false };
    std::atomic<bool> boundControl { true };
    std::atomic<bool> updateFromOtherThread { false };
    float defaultValue = 0.0f;
    std::atomic<float> value { 0.0f };
    juce::CriticalSection callbackLock;
    PublishedRange range;
    juce::Array<Listener*> listeners;

    std::atomic<CallbackList*> callbacks { nullptr };
    mutable std::atomic<int> callbackReaders { 0 };
    std::vector<std::unique_ptr<CallbackList>> retiredCallbackLists;

    juce::SpinLock retiredTypesLock;
    juce::Array<ParameterType*> retiredTypes;
    // Threads inside a call on the current type: a retired type is deleted only when none is.
    mutable std::atomic<int> typeReaders { 0 };

    /** Counts a reader of the current type for as long as it lives. */
    struct TypeReader
    {
        explicit TypeReader (const QuixAudioParameter& p) : counter (p.typeReaders) { counter.fetch_add (1); }
        ~TypeReader() { counter.fetch_sub (1); }
        std::atomic<int>& counter;
    };

    // Layout of the menu last built, for applying the choice.
    juce::Array<int> menuRows;
    int firstAddItem = 0, firstRemoveItem = 0, removeAllItem = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuixAudioParameter)
};

} // namespace calvet

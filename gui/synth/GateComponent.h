#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{
class PluginState;
class FloatArrayParameter;
} // namespace calvet

/** A bar editor for one float array of the plug-in state: one vertical bar per element,
    set by clicking or dragging in its column (Ctrl-drag moves the value in fine steps).
    The owner sets the range and display rules after construction and binds the array
    with attach. Writes go through the array's locked setter; listeners hear when an
    edit starts, each value it sets and when it ends (also when the pointer leaves). */
class GateComponent : public juce::Component
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void gateEditStarted (GateComponent*) {}
        virtual void gateEditEnded (GateComponent*) {}
        /** value is in range units (decibels in decibel mode). */
        virtual void gateValueChanged (GateComponent*, float value) = 0;
    };

    GateComponent();
    ~GateComponent() override;

    /** Binds the plug-in state's float array arrayId; the column count becomes its length. */
    void attach (calvet::PluginState&, const juce::String& arrayId);
    /** Binds an array directly (the same as attach, without the lookup). */
    void setArray (calvet::FloatArrayParameter*);
    void addListener (Listener*);
    void removeListener (Listener*);

    // Set by the owner, then repaint.
    bool ceilingDisplay = false;       ///< the readout shows floor (value + 0.9999)
    int highlightedColumn = -1;        ///< drawn highlighted; -1: none
    bool showAsFrameNumber = false;    ///< the readout shows numRows x value + 1
    bool decibelMode = false;          ///< elements are linear gains edited in decibels
    /** The value range of a bar; its interval holds the number of steps used when
        editing (the resolution), not a step size. */
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1000.0f };
    int numRows = 0;
    bool bipolar = false;
    int numColumns = 16;
    int numActiveColumns = 8;

    //==============================================================================
    /** The column under x (clamped to the columns). */
    int columnAt (int x) const noexcept;
    /** Element index's value in range units (decibels in decibel mode, -96 for 0 or less). */
    float columnValue (int index) const noexcept;
    float columnProportion (int index) const noexcept;
    float getDisplayedValue() const noexcept { return displayedValue; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    float resolution() const noexcept;
    void setColumnFromY (int column, int y);
    void fineDrag (int column, int y);
    void store (int column, float valueInRangeUnits);
    void placeReadout (int x, int y);
    void applyFrameNumberRule();
    bool isEditable() const noexcept;

    juce::Array<Listener*> listeners;
    juce::Label valueLabel;
    int lastMouseY = 0;
    float displayedValue = 0.0f;
    calvet::FloatArrayParameter* array = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateComponent)
};

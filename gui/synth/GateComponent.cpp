/*
 * Turns pointer positions into values of a bound float array and draws one bar per element. A
 * press or drag finds the column from x and a value from y, rounds it, writes it to the array and
 * tells the listeners. displayedValue is shared by these steps: it is set before the write, passed
 * to the listeners, and only then changed by the frame number rule for the floating readout. No
 * edit is accepted until an array is bound.
 */
#include "gui/synth/GateComponent.h"
#include "core/PluginState.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

using calvet::CalvetDefaultLookAndFeel;

GateComponent::GateComponent()
{
    valueLabel.setFont (juce::Font (25.0f));
    // The readout follows the pointer: it must never take the pointer's events itself.
    valueLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (valueLabel);
}

GateComponent::~GateComponent() = default;

void GateComponent::attach (calvet::PluginState& state, const juce::String& arrayId)
{
    setArray (state.getFloatArrayParameter (arrayId));
}

void GateComponent::setArray (calvet::FloatArrayParameter* newArray)
{
    jassert (newArray != nullptr);
    array = newArray;
    if (array != nullptr)
        numColumns = array->length;
    repaint();
}

void GateComponent::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void GateComponent::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

//==============================================================================
int GateComponent::columnAt (int x) const noexcept
{
    if (numColumns <= 0)
        return 0;
    // Whole pixels per column: at width 100 with 16 columns w is 6, so x = 97 gives 16 and the
    // clamp below brings it back to 15. A drag past the left edge gives a negative x, which
    // becomes column 0.
    const int w = getWidth() / numColumns;
    if (w <= 0)
        return 0;
    const float column = std::trunc ((float) x / (float) w);
    return (int) juce::jlimit (0.0f, (float) (numColumns - 1), column);
}

float GateComponent::columnValue (int index) const noexcept
{
    if (array == nullptr || ! juce::isPositiveAndBelow (index, array->length))
        return decibelMode ? -96.0f : range.start;
    const float element = array->values[index];
    if (! decibelMode)
        return element;
    // An element of 0.5 reads as about -6.02 dB. Zero and negative elements have no logarithm, so
    // they take the floor of -96.
    return element > 0.0f ? 20.0f * std::log10 (element) : -96.0f;
}

float GateComponent::columnProportion (int index) const noexcept
{
    const float p = range.convertTo0to1 (columnValue (index));
    // A NaN would pass straight through jlimit, since both of its comparisons fail, so it is
    // caught first and becomes 0.
    return std::isfinite (p) ? juce::jlimit (0.0f, 1.0f, p) : 0.0f;
}

float GateComponent::resolution() const noexcept
{
    return range.interval > 0.0f ? range.interval : 1000.0f;
}

// store dereferences the array unchecked, so both editing handlers ask this first.
bool GateComponent::isEditable() const noexcept
{
    return array != nullptr && CalvetDefaultLookAndFeel::isShowingEnabled (*this);
}

// displayedValue must be set before the call, because that member, not v, is what the listeners
// get. In decibel mode v is turned back into a gain: -6 dB is stored as about 0.501.
void GateComponent::store (int column, float v)
{
    array->setValueAt (column, decibelMode ? std::pow (10.0f, v / 20.0f) : v);
    // Runs backwards and checks the index again, so a listener may remove itself or others from
    // inside the callback.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->gateValueChanged (this, displayedValue);
}

void GateComponent::setColumnFromY (int column, int y)
{
    const float res = resolution();
    // y grows downwards, so it is flipped: at height 200, y = 50 gives 0.75. With a resolution of
    // 4, a proportion of 0.65 becomes 2.6, rounds to 3 and is set as 0.75.
    float p = getHeight() > 0 ? 1.0f - (float) y / (float) getHeight() : 0.0f;
    p = juce::jlimit (0.0f, 1.0f, p);
    p = (float) juce::roundToInt (p * res) / res;

    const float v = range.convertFrom0to1 (p);
    displayedValue = v;
    store (column, v);
}

// Works from the column's present value, not from the pointer's height; only the direction of the
// movement counts. With 1000 steps the grid is 4000, so an upward event takes 0.5 to 0.5025, which
// is 2010 / 4000.
void GateComponent::fineDrag (int column, int y)
{
    const float fine = 4.0f * resolution();
    float p = columnProportion (column) + (y < lastMouseY ? 0.0025f : -0.0025f);
    p = (float) juce::roundToInt (p * fine) / fine;

    const float v = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p));
    displayedValue = v;
    if (! decibelMode && ceilingDisplay)
        displayedValue = std::floor (v + 0.9999f);
    store (column, v);
}

void GateComponent::applyFrameNumberRule()
{
    if (showAsFrameNumber)
        displayedValue = (float) numRows * displayedValue + 1.0f;
}

void GateComponent::placeReadout (int x, int y)
{
    const int width = getWidth(), height = getHeight();
    // Sits 16 pixels right of the pointer, or flips when under 100 pixels remain: at width 400, x
    // = 100 gives 116 and x = 350 gives 250. The 100 and 30 here match the label size set in
    // resized.
    const int labelX = x > width - 100 ? juce::jmin (x, width) - 100 : juce::jmax (x + 16, 16);
    const int labelY = juce::jmax (0, juce::jmin (y, height - 30));
    valueLabel.setTopLeftPosition (labelX, labelY);
    valueLabel.setText (juce::String (displayedValue, 2), juce::dontSendNotification);
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::white);
}

//==============================================================================
void GateComponent::mouseEnter (const juce::MouseEvent&)
{
    valueLabel.setVisible (true);
}

void GateComponent::mouseMove (const juce::MouseEvent& e)
{
    valueLabel.setVisible (true);
    displayedValue = columnValue (columnAt (e.x));
    applyFrameNumberRule();
    if (ceilingDisplay)
        displayedValue = std::floor (displayedValue + 0.9999f);
    placeReadout (e.x, e.y);
    repaint();
}

void GateComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isEditable())
        return;

    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->gateEditStarted (this);

    lastMouseY = e.y;
    setColumnFromY (columnAt (e.x), e.y);
    valueLabel.setVisible (true);
    applyFrameNumberRule();
    placeReadout (e.x, e.y);
    repaint();
}

void GateComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() || ! isEditable())
        return;

    if (e.mods.isCommandDown())
        fineDrag (columnAt (e.x), e.y);
    else
        setColumnFromY (columnAt (e.x), e.y);

    // Updated after fineDrag, which compares the new y with the previous one.
    lastMouseY = e.y;
    applyFrameNumberRule();
    placeReadout (e.x, e.y);
    repaint();
}

// Also runs for a mouse release and for a pointer that leaves without pressing, so listeners must
// accept gateEditEnded without a matching start.
void GateComponent::mouseExit (const juce::MouseEvent&)
{
    valueLabel.setVisible (false);
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->gateEditEnded (this);
}

void GateComponent::mouseUp (const juce::MouseEvent& e)
{
    mouseExit (e);
}

//==============================================================================
void GateComponent::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const float h = (float) height;
    const float W = numColumns > 0 ? (float) width / (float) numColumns : 0.0f;
    const bool enabled = CalvetDefaultLookAndFeel::isShowingEnabled (*this);

    g.setColour (juce::Colours::grey);
    for (int i = 0; i < numRows; ++i)
        g.fillRect (0.0f, (float) (i * height) / (float) numRows, (float) width, 1.0f);

    g.setColour (juce::Colours::lightgrey);
    for (int i = 1; i < numColumns; ++i)
        g.fillRect ((float) i * W, 0.0f, 1.0f, h);

    auto barColour = findColour (CalvetDefaultLookAndFeel::accentColourId);
    barColour = enabled ? barColour.darker (0.4f).withAlpha (0.9f) : barColour.withAlpha (0.1f);

    for (int i = 0; i < numColumns; ++i)
    {
        const float p = columnProportion (i);
        juce::Rectangle<float> bar;
        if (! bipolar)
        {
            bar = { (float) i * W, h - p * h, W, p * h };
        }
        else
        {
            // Bars grow from the middle: at height 200, p = 0.75 fills 50 to 100 and p = 0.25
            // fills 100 to 150.
            const float y = (1.0f - p) * h, mid = h / 2.0f;
            bar = y < mid ? juce::Rectangle<float> ((float) i * W, y, W, mid - y)
                          : juce::Rectangle<float> ((float) i * W, mid, W, y - mid);
        }
        g.setColour (i < numActiveColumns ? barColour : barColour.withAlpha (0.1f));
        g.fillRect (bar);
        g.setColour (juce::Colours::black);
        g.drawRect (bar, 1.0f);
    }

    if (bipolar && width > 0)
    {
        g.setColour (juce::Colours::lightgrey);
        g.fillRect (0, height / 2, width, 1);
    }

    if (highlightedColumn != -1)
    {
        g.setColour (barColour.brighter (0.4f).withAlpha (0.5f));
        g.fillRect ((float) highlightedColumn * W, 0.0f, W, h);
    }

    const auto numberColour = enabled ? juce::Colours::lightgrey : juce::Colours::grey.withAlpha (0.6f);
    g.setColour (numberColour);
    g.setFont (juce::Font (24.0f));
    for (int i = 1; i <= numColumns; ++i)
        g.drawText (juce::String (i), (int) ((float) (i - 1) * W + 8.0f), height - 28, 60, 30,
                    juce::Justification::left, true);

    g.drawRect (getLocalBounds(), 1);
}

void GateComponent::resized()
{
    valueLabel.setBounds (0, 0, 100, 30);
}

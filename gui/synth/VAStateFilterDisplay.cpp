/*
 * Draws a filter's frequency response and lets the user drag across it to change cutoff and
 * resonance. Parameter values arrive through parameterChanged and are stored; a timer compares the
 * sample rate and the published modulation with what was last used and asks for a repaint when
 * something moved. paint then computes the curve afresh from the stored values plus the
 * modulation. A drag does not touch the stored values itself: it changes the parameters, wrapped
 * in host gestures that must be closed again on release or destruction.
 */
#include "gui/synth/VAStateFilterDisplay.h"
#include "gui/synth/SynthColours.h"
#include <cmath>

VAStateFilterDisplay::VAStateFilterDisplay()
{
    // The mouse handlers below ask for their own repaints when the crosshair changes.
    setRepaintsOnMouseActivity (false);
}

// The parameters must still exist at this point, since an open gesture is closed on them.
VAStateFilterDisplay::~VAStateFilterDisplay()
{
    stopTimer();
    // Deleted mid-drag (the editor closed): the host still hears the end of each gesture.
    endGestures();
}

void VAStateFilterDisplay::setSampleRateSource (std::function<double()> source)
{
    sampleRateSource = std::move (source);
    // Runs one tick at once, so the new source's rate is taken up without waiting for the timer.
    timerCallback();
}

float VAStateFilterDisplay::setCutoff (float hz)
{
    cutoffHz = hz;
    // Places the frequency on a logarithmic scale from 20 Hz (0) over three decades to 20 kHz (1);
    // 200 Hz gives (2.301 - 1.301) / 3 = 0.333. The tiny minimum keeps the logarithm finite at
    // zero. Neither the frequency nor the position is limited here; getEffectiveCutoff does that
    // for the curve.
    cutoffPosition = (std::log10 (juce::jmax (hz, 1.0e-6f)) - std::log10 (20.0f)) / 3.0f;
    dirty = true;
    return cutoffPosition;
}

// 0 dB lies at half height and rangeDb at the top edge. For a height of 100, 0 dB gives 50,
// +rangeDb gives 0 and is held at 1.5, and anything far below ends at 104. A level that is not
// finite, such as the minus infinity of a complete notch, goes to the bottom too.
float VAStateFilterDisplay::yForDecibels (float decibels, float height) noexcept
{
    const float half = height / 2.0f;
    const float y = half - decibels * half / rangeDb;
    // Half the stroke stays inside at the top; anything below the box is drawn just
    // under it, where the fill closes.
    return juce::jlimit (1.5f, height + 4.0f, std::isfinite (y) ? y : height + 4.0f);
}

// A source that is not connected reads as 0, meaning no modulation. Relaxed order is enough
// because each value is used on its own.
float VAStateFilterDisplay::readPublished (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

float VAStateFilterDisplay::getEffectiveCutoff() const noexcept
{
    // A value that is not a number (never published so) counts as no modulation.
    const float published = readPublished (cutoffModulation);
    const float modulation = std::isfinite (published) ? published : 0.0f;
    // The modulation shifts the cutoff by an amount in Hz, not in octaves, and the sum is then
    // held within the allowed range.
    const float hz = cutoffHz + cutoffModulationHz * modulation;
    return juce::jmax (minCutoffHz, juce::jmin (maxCutoffHz, hz));
}

float VAStateFilterDisplay::getEffectiveResonance() const noexcept
{
    const float published = readPublished (resonanceModulation);
    const float modulation = std::isfinite (published) ? published : 0.0f;
    // Added directly and then limited: 0.8 with +0.5 gives 1.0, and 0.2 with -0.5 gives 0.01.
    return juce::jmax (0.01f, juce::jmin (1.0f, resonance + modulation));
}

calvet::VoiceFilterResponse::Settings VAStateFilterDisplay::getEffectiveSettings() const noexcept
{
    calvet::VoiceFilterResponse::Settings s;
    // A kind outside 0 to 6 becomes 0, which updateResponse draws as a flat line.
    s.type = kind >= 0 && kind <= 6 ? kind : 0;
    s.slope = slope;
    s.cutoffHz = getEffectiveCutoff();
    s.resonance = getEffectiveResonance();
    s.sampleRate = sampleRate;
    return s;
}

void VAStateFilterDisplay::updateResponse()
{
    // One value per pixel column, but no more than the buffer can hold without growing.
    responseSize = juce::jmin (getWidth(), (int) response.capacity());
    if (responseSize <= 0)
        return;

    // Kept within the capacity resized() made, so no paint allocates.
    if ((int) response.size() < responseSize)
        response.resize ((size_t) responseSize);

    const auto settings = getEffectiveSettings();
    if (settings.type == 0)
        std::fill (response.begin(), response.begin() + responseSize, 0.0f);
    else
        calvet::VoiceFilterResponse::fillDb (settings, response.data(), responseSize, lowHz, highHz);
}

// Each test accepts two IDs, so the same display serves either of two filters. Kind and slope
// count from 1 in the parameter and from 0 here: a value of 3 gives (int) 3.499 - 1 = 2. No
// repaint is asked for here; a new cutoff sets dirty, which the timer picks up.
void VAStateFilterDisplay::parameterChanged (calvet::QuixAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    const auto& id = parameter->getID();
    const float value = parameter->getRealValue();
    if (id == "cut" || id == "cut2")
        setCutoff (value);
    else if (id == "fRes" || id == "fRes2")
        setResonance (value);
    else if (id == "fTyp" || id == "fTyp2")
        setKind ((int) (value + 0.499f) - 1);
    else if (id == "fSl" || id == "fSl2")
        setSlope (juce::jlimit (0, 1, (int) (value + 0.499f) - 1));
    else if (id == "fTra" || id == "fTra2")
        setKeyTracking (value);
}

void VAStateFilterDisplay::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const float w = (float) width, h = (float) getHeight();
    if (width <= 0 || h <= 0.0f)
        return;

    updateResponse();

    path.clear();
    const float mid = h / 2.0f;
    float lastY = mid;
    // Starts 4 units left of the component. Together with the corners added below, this puts the
    // closing edges outside, where the 3-unit stroke of the same path cannot show.
    path.startNewSubPath (-4.0f, responseSize > 0 ? yForDecibels (response[0], h) : mid);
    for (int i = 0; i < responseSize; ++i)
    {
        lastY = yForDecibels (response[(size_t) i], h);
        path.lineTo ((float) i, lastY);
    }

    const auto accent = calvet::accentColourOf (*this);
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.4f), 0.0f, 0.0f,
                                             accent.withAlpha (0.04f), 0.0f, h, false));
    path.lineTo (w + 4.0f, lastY);
    path.lineTo (w + 4.0f, h + 4.0f);
    path.lineTo (-4.0f, h + 4.0f);
    path.closeSubPath();
    g.fillPath (path);

    g.setColour (accent);
    g.strokePath (path, juce::PathStrokeType (3.0f));

    if (hovering)
    {
        g.setColour (juce::Colours::lightgrey.withAlpha (0.7f));
        // During a drag JUCE sends mouseDrag instead of mouseMove, so hoverX and hoverY stand
        // still and the drag position is used.
        const int x = buttonDown ? dragX : hoverX;
        const int y = buttonDown ? dragY : hoverY;
        g.fillRect (0, y, width, 1);
        g.fillRect (x, 0, 1, getHeight());
    }
}

void VAStateFilterDisplay::resized()
{
    response.reserve ((size_t) juce::jmax (0, getWidth() + 10));
    response.resize ((size_t) juce::jmax (0, getWidth()));
    // Three entries per point (a marker, x and y), with 16 points to spare for the start and the
    // closing corners; a width of 300 reserves 948.
    path.preallocateSpace (3 * (getWidth() + 16));
    dirty = true;
}

void VAStateFilterDisplay::mouseMove (const juce::MouseEvent& e)
{
    hoverX = e.x;
    hoverY = e.y;
    repaint();
}

void VAStateFilterDisplay::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;
    repaint();
}

void VAStateFilterDisplay::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    repaint();
}

// No gesture is opened yet, so a click without movement tells the host nothing.
void VAStateFilterDisplay::mouseDown (const juce::MouseEvent& e)
{
    dragX = e.x;
    dragY = e.y;
    buttonDown = true;
}

void VAStateFilterDisplay::nudge (calvet::QuixAudioParameter* parameter, float delta, bool& gestureOpen)
{
    if (parameter == nullptr || delta == 0.0f)
        return;

    // The gesture opens with the first real change and only once per drag, as the caller's flag
    // records. A parameter with a negative index is not registered with a processor and is changed
    // without one.
    if (! gestureOpen && parameter->getParameterIndex() >= 0)
    {
        parameter->beginChangeGesture();
        gestureOpen = true;
    }
    // Sets the value (the voices and the bound knob follow) and tells the host.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->getValue() + delta));
}

void VAStateFilterDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (e.x == dragX && e.y == dragY)
        return;

    const float w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());
    // Movement counts from the previous event: 30 pixels on a width of 300 add 0.1 of the
    // parameter's range. After pushing past a limit, turning back therefore takes effect at once.
    nudge (cutoffParameter, (float) (e.x - dragX) / w, cutoffGesture);
    dragX = e.x;
    // The subtraction is reversed because y grows downwards: dragging up raises the resonance.
    nudge (resonanceParameter, (float) (dragY - e.y) / h, resonanceGesture);
    dragY = e.y;
    repaint();
}

void VAStateFilterDisplay::mouseUp (const juce::MouseEvent&)
{
    buttonDown = false;
    endGestures();
    repaint();
}

// Swapping each flag to false as it is read makes a second call harmless, as when the destructor
// runs after mouseUp.
void VAStateFilterDisplay::endGestures()
{
    if (std::exchange (cutoffGesture, false) && cutoffParameter != nullptr)
        cutoffParameter->endChangeGesture();
    if (std::exchange (resonanceGesture, false) && resonanceParameter != nullptr)
        resonanceParameter->endChangeGesture();
}

void VAStateFilterDisplay::timerCallback()
{
    if (advanceTimer())
        repaint();
}

// Reports whether anything visible changed and records the new values while doing so, so the
// caller must act on the answer: the next call will not report the same change again.
bool VAStateFilterDisplay::advanceTimer()
{
    bool shouldRepaint = false;

    if (sampleRateSource)
    {
        const double rate = sampleRateSource();
        // A rate of 0 or below is passed over and the last good one stays in use.
        if (rate > 0.0 && rate != sampleRate)
        {
            sampleRate = rate;
            dirty = true;
        }
    }

    // The curve follows the published modulation only when it moves: a value held from
    // tick to tick (a sustained envelope, a resting macro) draws the same curve. Values
    // that are not numbers count as no modulation, as the curve draws them.
    auto follow = [&shouldRepaint] (const std::atomic<float>* source, float& shown)
    {
        const float published = readPublished (source);
        const float value = std::isfinite (published) ? published : 0.0f;
        if (value != shown)
        {
            shown = value;
            shouldRepaint = true;
        }
    };
    follow (cutoffModulation, shownCutoffModulation);
    follow (resonanceModulation, shownResonanceModulation);

    if (dirty)
    {
        shouldRepaint = true;
        dirty = false;
    }

    if (thirdValue != nullptr && *thirdValue != lastThirdValue)
    {
        lastThirdValue = *thirdValue;
        shouldRepaint = true;
    }

    return shouldRepaint;
}

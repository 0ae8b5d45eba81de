/*
 * Runs a rotary slider whose face comes from the look-and-feel or a film strip, with a modulation
 * arc laid over it. The timer compares the published modulation, the slider's proportion and the
 * ring colour with what was last drawn; on a difference it redraws a cached image, which paint
 * copies over the face. That image is made in resized, so each size change starts with an empty
 * ring. The end of a drag arrives through the listener callback, which can send the value back to
 * the middle.
 */
#include "gui/frame/Knob.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/FilmStrip.h"

namespace calvet
{

Knob::Knob()
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      DragComponent (this, false, true)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.01);
    // This size change calls resized, which makes the first ring image before an owner lays the
    // knob out.
    setSize (60, 60);
    setRepaintsOnMouseActivity (true);
    startTimer (40);
}

Knob::~Knob()
{
    stopTimer();
    ringImage = {};
    filmStrip = {};
}

void Knob::setFilmStrip (const juce::Image& strip, int numFrames, bool vertical)
{
    filmStrip = strip;
    // At least one frame, so the frame lookup never works with a count of zero or less.
    filmStripFrames = juce::jmax (1, numFrames);
    filmStripVertical = vertical;
    useLookAndFeel = false;
    repaint();
}

void Knob::setModulationDisplay (const std::atomic<float>* value, bool normalised)
{
    // Clears the plain pointer and wipes a drawn ring. It has to come first, because that overload
    // also resets the atomic pointer to null.
    setModulationDisplay ((const float*) nullptr, normalised);
    atomicModulationValue = value;
}

void Knob::setModulationDisplay (const float* value, bool normalised)
{
    // The address is kept and read on later ticks, so the float must outlive its use here or be
    // detached by passing null.
    modulationValue = value;
    atomicModulationValue = nullptr;
    modulationValueIsNormalised = normalised;
    if (value == nullptr && ringDrawn)
    {
        ringImage.clear (ringImage.getBounds(), juce::Colour (0x00ffffff));
        ringDrawn = false;
        repaint();
    }
}

void Knob::setSpringLoaded (bool shouldSpringBack)
{
    springLoaded = shouldSpringBack;
    // Switching off leaves the listener registered; sliderDragEnded checks the flag instead.
    // Repeated calls are harmless, as JUCE's listener list holds a listener once.
    if (shouldSpringBack)
        addListener (this);
}

void Knob::setAnimationsDisabled (bool disabled)
{
    if (disabled)
        stopTimer();
    else
        startTimer (66);
}

int Knob::getCurrentFrame()
{
    return FilmStrip::frameForProportion (valueToProportionOfLength (getValue()), filmStripFrames);
}

bool Knob::showsSameFrameFor (double value)
{
    if (useLookAndFeel)
        return false;
    // Compares the value at the range's limits: on a range of 0 to 1, 1.3 counts as 1.0.
    const double clamped = juce::jlimit (getMinimum(), getMaximum(), value);
    return FilmStrip::frameForProportion (valueToProportionOfLength (clamped), filmStripFrames) == getCurrentFrame();
}

float Knob::readModulation() const noexcept
{
    float m = 0.0f;
    if (atomicModulationValue != nullptr)
        m = atomicModulationValue->load (std::memory_order_relaxed);
    else if (modulationValue != nullptr)
        m = *modulationValue;
    // NaN or infinity becomes 0, which the timer treats as no ring, so neither reaches the path's
    // angles.
    return std::isfinite (m) ? m : 0.0f;
}

juce::Colour Knob::ringColour() const
{
    return CalvetDefaultLookAndFeel::isShowingEnabled (*this) ? findColour (CalvetDefaultLookAndFeel::modulationRingColourId)
                                                              : juce::Colour (0x80808080);
}

void Knob::drawModulationRing()
{
    if (! ringImage.isValid())
        return;

    ringImage.clear (ringImage.getBounds(), juce::Colour (0x00ffffff));

    const int width = getWidth(), height = getHeight();
    // At 60 by 60 with the default inset of 3, r is 30 - 3 = 27 and x and y are 3, so the arc fits
    // a 54-pixel square.
    const float r = (float) juce::jmin (height / 2, width / 2) - ringInset;
    const float x = (float) width * 0.5f - r, y = (float) height * 0.5f - r;

    const auto rotary = getRotaryParameters();
    const float arcStart = rotary.startAngleRadians + ringAngleMargin;
    const float arcEnd = rotary.endAngleRadians - ringAngleMargin;
    const float span = arcEnd - arcStart;

    const double proportion = valueToProportionOfLength (getValue());
    const float angle = (float) ((double) arcStart + (double) span * proportion);

    float m = readModulation();
    if (! modulationValueIsNormalised)
    {
        const auto range = getRange();
        // A range of -12 to 12 gives 24, so a value of 6 moves the arc by 0.25 of its span. A zero
        // divisor gives no movement.
        const double divisor = std::abs (range.getStart()) + range.getEnd();
        m = divisor != 0.0 ? (float) ((double) m / divisor) : 0.0f;
    }
    // The arc runs from the knob's angle to this one, backwards when m is negative, and stops at
    // the ends of the travel: at proportion 0.9 an m of 0.25 ends at 1.0, not 1.15.
    const float target = juce::jmin (juce::jmax (angle + span * m, arcStart), arcEnd);

    // Noted before the early return below, so a knob too small for a ring also counts as up to
    // date on the next tick.
    drawnModulation = readModulation();
    drawnProportion = proportion;
    drawnColour = ringColour();

    if (r <= 0.0f)
        return;

    juce::Graphics g (ringImage);
    g.setColour (drawnColour);
    juce::Path segment;
    segment.addPieSegment (x, y, 2.0f * r, 2.0f * r, angle, target, ringInnerProportion);
    g.fillPath (segment);
}

void Knob::paint (juce::Graphics& g)
{
    if (useLookAndFeel)
    {
        juce::Slider::paint (g);
    }
    else
    {
        const int m = filmStripVertical ? imageInset : 0;
        FilmStrip::drawFrame (g, filmStrip, filmStripFrames, getCurrentFrame(), filmStripVertical,
                              getLocalBounds().reduced (m));
    }

    // Drawn after the face and before the disabled overlay, so the overlay dims the ring where it
    // covers it.
    if (hasModulationDisplay() && ringImage.isValid())
        g.drawImageAt (ringImage, 0, 0);

    if (! CalvetDefaultLookAndFeel::isShowingEnabled (*this))
    {
        // Over the face only: the strip's frame sits inside the margin.
        const int m = useLookAndFeel || ! filmStripVertical ? 0 : imageInset;
        g.setColour (juce::Colour (0x80000000));
        g.fillEllipse (getLocalBounds().reduced (m).toFloat());
    }
}

void Knob::resized()
{
    juce::Slider::resized();
    ringImage = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    ringDrawn = false;
    drawnProportion = -1.0;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // Keeps a right press from the slider's own mouseDown, which would otherwise start a drag or
    // open its menu.
    if (e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDown (e);
}

void Knob::timerCallback()
{
    if (! isVisible() || ! hasModulationDisplay())
        return;

    const float m = readModulation();
    // Zero means no ring: the branch below wipes the image once, and later ticks at zero do
    // nothing.
    if (m != 0.0f)
    {
        const double proportion = valueToProportionOfLength (getValue());
        // Redraw only what changed: the published value, the knob's value, or the ring's
        // colour (skin colours and the rainbow mode change it while the editor is open).
        if (ringDrawn && m == drawnModulation && proportion == drawnProportion && ringColour() == drawnColour)
            return;
        drawModulationRing();
        repaint();
        ringDrawn = true;
    }
    else if (ringDrawn)
    {
        ringImage.clear (ringImage.getBounds(), juce::Colour (0x00ffffff));
        repaint();
        ringDrawn = false;
    }
}

void Knob::sliderDragEnded (juce::Slider*)
{
    // The spring-back's own drag ends here too: it springs back once.
    if (! springLoaded || springingBack)
        return;
    const double middle = proportionOfLengthToValue (0.5);
    if (getValue() == middle)
        return;

    // The return is a drag of its own, so a bound parameter hears it inside a gesture: inside
    // the drag's own when the parameter hears the end after this knob (it was bound first),
    // else as begin, value, end after it. The value is sent at once, before that end.
    const juce::ScopedValueSetter<bool> returning (springingBack, true);
    // Declared after the flag's setter, so it is destroyed first: the drag end it sends comes back
    // here while springingBack is still true and is ignored.
    const ScopedDragNotification drag (*this);
    setValue (middle, juce::sendNotificationSync);
}

} // namespace calvet

/*
 * Draws one wave cycle as a menu thumbnail, reading the table through a small strided reader so
 * that a long table fits the pixel width. paint starts the curve from sample 0 and asks the reader
 * for one value per further pixel. The hover handlers just flip a flag and repaint, and the ticked
 * background takes precedence over the hover one.
 */
#include "gui/synth/WaveformDisplay.h"
#include "gui/synth/SynthColours.h"

namespace calvet
{

//==============================================================================
StridedWaveReader::StridedWaveReader (const float* s, int l, int points, int startOffset) noexcept
    : samples (s), length (l)
{
    step = stepFor (length, points);
    if (samples == nullptr || length < 2 || points <= 0)
    {
        samples = nullptr;
        return;
    }
    // For 2048 samples over 200 points, step is 10 and fraction 0.24, so next() mixes 76 % of one
    // sample with 24 % of the one ten further on.
    fraction = (float) length / (float) points - (float) step;
    position = juce::jlimit (0, length, startOffset);
}

int StridedWaveReader::stepFor (int length, int points) noexcept
{
    return length >= 2 && points > 0 ? length / points : 0;
}

float StridedWaveReader::next() noexcept
{
    if (samples == nullptr)
        return 0.0f;

    // The position advances before the read. Both indices wrap to 0 rather than reach length - 1,
    // which keeps them inside the table.
    position = position + step < length - 1 ? position + step : 0;
    const int further = position + step < length - 1 ? position + step : 0;
    return (1.0f - fraction) * samples[position] + fraction * samples[further];
}

//==============================================================================
void WaveformDisplay::paint (juce::Graphics& g)
{
    auto background = getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);
    if (ticked)
        background = background.brighter (0.6f);
    else if (mouseOver)
        background = background.brighter (0.2f);
    g.fillAll (background);

    if (samples == nullptr || length < 2 || getWidth() <= 0)
        return;

    const float height = (float) getHeight();
    const int width = getWidth();
    const int step = StridedWaveReader::stepFor (length, width);
    // The pass starts one width of steps in and wraps to the start of the cycle.
    StridedWaveReader reader (samples, length, width, step * width);

    juce::Path curve;
    curve.startNewSubPath (0.0f, (0.5f - samples[0] / 2.0f) * height);
    for (int x = 1; x < width; ++x)
        curve.lineTo ((float) x, (0.5f - reader.next() / 2.0f) * height);

    g.setColour (accentColourOf (*this));
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

void WaveformDisplay::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    repaint();
}

void WaveformDisplay::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaint();
}

} // namespace calvet

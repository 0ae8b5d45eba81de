/*
 * Lets the user draw a wave by hand: a strip of tool icons reports the picked tool, and a gridded
 * surface writes that tool's shape into the cell under the mouse. Strokes go straight into the
 * drawn parameter array, and releasing the mouse limits the samples and commits them to the
 * wavetable. A snapshot of the shape, renewed by setWaveform and by commits made with a tool other
 * than noise, is the base that noise and drive build on, so repeating them does not pile up.
 * Listeners hear of edits during the stroke and again after the commit.
 */
#include "gui/synth/WaveformDraw.h"
#include "gui/synth/SynthColours.h"
#include "core/FloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/ProcessingHold.h"
#include "core/QuixAudioProcessor.h"
#include "engine/wavetable/Wavetable.h"
#include <cmath>

namespace
{
    constexpr float twoPi = 6.2831855f;

    /** One value of the Curve up tool at position q (0..1) with curve w. */
    float curveUpAt (float q, float w) noexcept   { return q / ((q - 1.0f) * (1.0f - 1.0f / w) + q); }
    // Both curves run from 0 at q = 0 to 1 at q = 1, and w sets the middle: with w = 0.2,
    // curveUpAt (0.5) is 0.5 / 2.5 = 0.2 and curveDownAt (0.5) is 0.5 / 0.625 = 0.8. At w = 0.5
    // both are straight lines. w must stay strictly between 0 and 1, because 1 / w and 1 / (1 - w)
    // divide by zero at the ends.
    float curveDownAt (float q, float w) noexcept { return q / ((q - 1.0f) * (1.0f - 1.0f / (1.0f - w)) + q); }
}

//==============================================================================
WaveformDrawShapeSelector::WaveformDrawShapeSelector() = default;
WaveformDrawShapeSelector::~WaveformDrawShapeSelector() = default;

void WaveformDrawShapeSelector::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void WaveformDrawShapeSelector::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

int WaveformDrawShapeSelector::indexAt (juce::Point<int> p) const noexcept
{
    const int cw = juce::jmax (1, getWidth() / columns);
    const int ch = juce::jmax (1, getHeight() / rows);
    // Integer division rounds towards zero, so without this test a point a few pixels left of or
    // above the strip would count as column or row 0.
    if (p.x < 0 || p.y < 0)
        return -1;
    const int column = p.x / cw, row = p.y / ch;
    if (column >= columns || row >= rows)
        return -1;
    // Cells are numbered row by row, so row 2, column 1 is tool 7. paint turns an index back into
    // a cell with % and / by columns, so the factor here has to equal columns.
    return 3 * row + column;
}

void WaveformDrawShapeSelector::mouseDown (const juce::MouseEvent& e)
{
    // The strip left over beside the cells selects nothing: a tool index past the last
    // one would leave the surface with no tool to draw.
    const int index = indexAt (e.getPosition());
    if (index < 0)
        return;
    selectedIndex = index;
    // Counting down and testing the index again lets a listener remove itself, or others, from
    // inside the callback without a read past the end of the list. selectedIndex is already
    // updated when the callbacks run.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->shapeSelected (index);
    repaint();
}

void WaveformDrawShapeSelector::mouseMove (const juce::MouseEvent& e)
{
    hoveredIndex = indexAt (e.getPosition());
    repaint();
}

void WaveformDrawShapeSelector::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void WaveformDrawShapeSelector::paint (juce::Graphics& g)
{
    const auto main = calvet::accentColourOf (*this);
    const int cw = juce::jmax (1, getWidth() / columns);
    const int ch = juce::jmax (1, getHeight() / rows);

    g.setColour (main.withAlpha ((juce::uint8) 153));
    g.fillRect ((selectedIndex % columns) * cw, (selectedIndex / columns) * ch, cw, ch);

    g.setColour (main);
    g.drawRect (getLocalBounds());
    for (int c = 1; c < columns; ++c)
        g.fillRect (c * cw, 0, 1, ch * rows);
    for (int r = 1; r < rows; ++r)
        g.fillRect (0, r * ch, cw * columns, 1);

    // k is both the cell number and the tool constant, so the order of the constants decides which
    // cell shows which icon and what a click there selects.
    for (int k = 0; k <= lastShapeIndex; ++k)
    {
        // Icons keep a small margin inside their cell so the strokes never touch the grid.
        const float x0 = (float) ((k % columns) * cw) + 6.0f, y0 = (float) ((k / columns) * ch) + 6.0f;
        const float w = (float) cw - 12.0f, h = (float) ch - 12.0f;
        juce::Path icon;
        auto curve = [&] (auto&& valueAt)   // valueAt (0..1) gives 0 (bottom) .. 1 (top)
        {
            // About one step per pixel, and at least two, so that u never divides by zero in a
            // tiny cell.
            const int steps = juce::jmax (2, (int) w);
            for (int s = 0; s <= steps; ++s)
            {
                const float u = (float) s / (float) steps;
                const juce::Point<float> p (x0 + u * w, y0 + (1.0f - valueAt (u)) * h);
                if (s == 0) icon.startNewSubPath (p); else icon.lineTo (p);
            }
        };
        switch (k)
        {
            case rampUp:     curve ([] (float u) { return u; }); break;
            case rampDown:   curve ([] (float u) { return 1.0f - u; }); break;
            case level:      curve ([] (float)   { return 0.5f; }); break;
            case peak:       curve ([] (float u) { return 1.0f - std::abs (2.0f * u - 1.0f); }); break;
            case dip:        curve ([] (float u) { return std::abs (2.0f * u - 1.0f); }); break;
            case bump:       curve ([] (float u) { return 0.5f - 0.5f * std::cos (twoPi * u); }); break;
            case valley:     curve ([] (float u) { return 0.5f + 0.5f * std::cos (twoPi * u); }); break;
            case smoothRise: curve ([] (float u) { return 0.5f - 0.5f * std::cos (0.5f * twoPi * u); }); break;
            case smoothFall: curve ([] (float u) { return 0.5f + 0.5f * std::cos (0.5f * twoPi * u); }); break;
            case curveUp:    curve ([] (float u) { return curveUpAt (u, 0.2f); }); break;
            case curveDown:  curve ([] (float u) { return curveDownAt (u, 0.2f); }); break;
            case noise:
            {
                // A fixed seed gives the same icon on every repaint; a changing one would make it
                // flicker as the mouse moves over the strip.
                juce::Random random (64);
                curve ([&random] (float) { return random.nextFloat(); });
                break;
            }
            default: break;
        }
        g.setColour (k == selectedIndex ? main.contrasting (0.8f) : main);
        g.strokePath (icon, juce::PathStrokeType (1.5f));
    }

    // Drawn last and translucent, so the hover tint lies over the icon without hiding it.
    if (hoveredIndex >= 0)
    {
        g.setColour (main.withAlpha ((juce::uint8) 51));
        g.fillRect ((hoveredIndex % columns) * cw, (hoveredIndex / columns) * ch, cw, ch);
    }
}

//==============================================================================
WaveformDraw::WaveformDraw (calvet::FloatArrayParameter* shape, calvet::Wavetable* w, const juce::String& text)
    : caption (text), drawnShape (shape), wave (w)
{
}

WaveformDraw::~WaveformDraw() = default;

void WaveformDraw::setWaveform (calvet::FloatArrayParameter* shape, calvet::Wavetable* w,
                                const juce::String& text, bool repaintNow)
{
    drawnShape = shape;
    wave = w;
    caption = text;
    // Has to follow the assignment of drawnShape, which it copies from; otherwise noise and drive
    // would build on the previous wave.
    takeSnapshot();
    if (repaintNow)
        repaint();
}

void WaveformDraw::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void WaveformDraw::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void WaveformDraw::tellListeners()
{
    // Same downward loop as in the tool strip, so a listener may remove itself while being told.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->waveformEdited();
}

int WaveformDraw::shapeLength() const noexcept
{
    // Reporting 0 without a shape keeps the loops bounded by this length from running, so they can
    // read drawnShape->values without a null test of their own.
    return drawnShape != nullptr ? drawnShape->length : 0;
}

float WaveformDraw::valueAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, shapeLength()) ? drawnShape->values[index] : 0.0f;
}

void WaveformDraw::setValue (int index, float value)
{
    if (drawnShape != nullptr)
        drawnShape->setValueAt (index, value);
}

juce::String WaveformDraw::editFlagFor (const juce::String& waveId)
{
    // Pairs a wave's id with the string parameter that marks it as hand-edited. For any other id
    // the result is empty, and commitEdit then neither sets a flag nor passes the samples on.
    static const char* const pairs[][2] = { { "l1Wa", "l1WEdit" }, { "l2Wa", "l2WEdit" }, { "l3Wa", "l3WEdit" },
                                            { "l4Wa", "l4WEdit" }, { "o1Tab", "o1Ed" }, { "o2Tab", "o2Ed" } };
    for (auto& pair : pairs)
        if (waveId == pair[0])
            return pair[1];
    return {};
}

//==============================================================================
void WaveformDraw::drawShapeInCell (int column, int row, float t, float w, float u)
{
    // A cell covers e samples from index i and the values from m (bottom) to g (top), f apart.
    // With 2048 samples, 8 columns and 4 rows, column 2 of row 1 has e = 256, i = 512, f = 0.5, g
    // = 0.5 and m = 0. t scales the height of most tools, w bends the two curve tools and u is the
    // noise depth. Samples left over when the length is not a multiple of the columns belong to no
    // cell.
    const int n = shapeLength();
    const int columns = juce::jmax (1, gridColumns);
    const int rows = juce::jmax (1, gridRows);
    const int e = n / columns;
    const int i = column * e;
    const float f = 2.0f / (float) rows;
    const float g = 1.0f - (float) row * f;
    const float m = g - f;

    auto rampFrom = [&] (float first, float step)
    {
        float v = first;
        for (int s = 0; s < e; ++s, v += step)
            setValue (i + s, v);
    };
    // pStep decides how much of the cosine fits the cell: 1 / e gives a full turn (bump, valley),
    // 0.5 / e half a turn (the smooth rise and fall).
    auto cosineFrom = [&] (bool rising, float pStep)
    {
        float p = 0.0f;
        for (int s = 0; s < e; ++s, p += pStep)
        {
            const float shape = rising ? 0.5f - 0.5f * std::cos (twoPi * p) : (std::cos (twoPi * p) + 1.0f) * 0.5f;
            setValue (i + s, shape * f * t + m);
        }
    };
    auto peakFrom = [&] (float first, float direction)
    {
        // The factor 2 makes the slope cover the cell's height in half its width: with e = 256, f
        // = 0.5 and t = 1 the step is 1 / 256, so 128 steps travel 0.5. Past the middle the
        // direction flips.
        const float o = f / (float) e * 2.0f * t;
        float v = first;
        for (int s = 0; s < e; ++s)
        {
            const int j = i + s;
            setValue (j, v);
            v += (j <= i + e / 2 ? direction : -direction) * o;
        }
    };

    // With fewer samples than columns e is 0, and the step sizes below would divide by it.
    if (e > 0)
    {
        switch (selectedShape)
        {
            case WaveformDrawShapeSelector::rampUp:     rampFrom (m, f / (float) e * t); break;
            case WaveformDrawShapeSelector::rampDown:   rampFrom (g, -(f / (float) e * t)); break;
            // Here t scales the value itself, not the cell height, so a lower t pulls the line
            // towards zero. row may equal rows for this tool, which gives g = -1, the bottom edge.
            case WaveformDrawShapeSelector::level:
                for (int s = 0; s < e; ++s)
                    setValue (i + s, g * t);
                break;
            case WaveformDrawShapeSelector::peak:       peakFrom (m, 1.0f); break;
            case WaveformDrawShapeSelector::dip:        peakFrom (g, -1.0f); break;
            case WaveformDrawShapeSelector::bump:       cosineFrom (true, 1.0f / (float) e); break;
            case WaveformDrawShapeSelector::valley:     cosineFrom (false, 1.0f / (float) e); break;
            case WaveformDrawShapeSelector::smoothRise: cosineFrom (true, 0.5f / (float) e); break;
            case WaveformDrawShapeSelector::smoothFall: cosineFrom (false, 0.5f / (float) e); break;
            // The curve tools ignore t and always span the full cell; the right-button drag
            // changes their bend through w instead.
            case WaveformDrawShapeSelector::curveUp:
                for (int s = 0; s < e; ++s)
                    setValue (i + s, curveUpAt ((float) s * (1.0f / (float) e), w) * f + m);
                break;
            case WaveformDrawShapeSelector::curveDown:
                for (int s = 0; s < e; ++s)
                    setValue (i + s, g - curveDownAt ((float) s * (1.0f / (float) e), w) * f);
                break;
            case WaveformDrawShapeSelector::noise:
            {
                // The same seed for every call, so every column and every stroke gets the same pattern.
                juce::Random random (64);
                for (int s = 0; s < e; ++s)
                {
                    float v = random.nextFloat();
                    // Keeps the draw strictly below 1, so the offset added below stays under u for
                    // a positive depth.
                    if (v >= 1.0f)
                        v = std::nextafter (1.0f, 0.0f);
                    const int j = i + s;
                    // The noise is added to the snapshot and not to the current value, so each
                    // call during a drag replaces the previous noise. A draw of 0.75 at depth 0.08
                    // adds 0.5 x 0.08 = 0.04.
                    const float base = juce::isPositiveAndBelow (j, snapshotLength) ? snapshot[(size_t) j] : 0.0f;
                    setValue (j, (2.0f * v - 1.0f) * u + base);
                }
                break;
            }
            default: break;
        }
    }

    if (mirror && e > 0)
    {
        // The partner cell lies equally far from the other end and receives the shape reversed in
        // time and negated: with 8 columns, column 2 is copied to column 5. With an odd number of
        // columns the middle one is its own partner.
        const int mirrored = (columns - column - 1) * e;
        for (int j = mirrored; j < mirrored + e; ++j)
            setValue (j, -valueAt (i + e - 1 - (j - mirrored)));
    }
    repaint();
}

void WaveformDraw::removeDC()
{
    const int n = shapeLength();
    if (n <= 0)
        return;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += drawnShape->values[i];
    // The mean is complete before the first write, so every sample moves by the same amount: 0.6,
    // 0.2 and 0.4 average 0.4 and become 0.2, -0.2 and 0.
    const float mean = sum / (float) n;
    for (int i = 0; i < n; ++i)
        setValue (i, drawnShape->values[i] - mean);
    commitEdit();
    repaint();
}

void WaveformDraw::normalise()
{
    const int n = shapeLength();
    double peakValue = 0.0;
    for (int i = 0; i < n; ++i)
        peakValue = juce::jmax (peakValue, (double) std::abs (drawnShape->values[i]));
    // A silent (or damaged) shape has nothing to scale: dividing by its peak would fill it
    // with infinities or NaNs that the wave would then play.
    if (! (peakValue > 0.0) || ! std::isfinite (peakValue))
        return;
    // One factor for the whole shape brings the largest magnitude to 1 and keeps the proportions:
    // a peak of 0.4 gives 2.5, so a sample of 0.2 becomes 0.5. Without a shape the peak stays 0
    // and the test above has already returned.
    const double scale = 1.0 / peakValue;
    for (int i = 0; i < n; ++i)
        setValue (i, (float) ((double) drawnShape->values[i] * scale));
    commitEdit();
    repaint();
}

void WaveformDraw::applyDrive (float drive)
{
    const int n = juce::jmin (shapeLength(), snapshotLength);
    for (int i = 0; i < n; ++i)
    {
        // Starting from the snapshot lets a changing drive be applied again and again without
        // compounding. The curve reaches 1 at a = 2 and folds back beyond it: at drive 1 a sample
        // of 0.4 gives a = 2 and result 1, while 0.8 gives a = 4 and result 0.8. Nothing is
        // committed here, so the wave does not receive the result until a later commitEdit.
        const float a = (4.0f * drive + 1.0f) * snapshot[(size_t) i];
        setValue (i, a / (0.25f * a * a + 1.0f));
    }
    repaint();
}

void WaveformDraw::takeSnapshot()
{
    // Clearing first leaves zeros behind a shape shorter than the snapshot, not the tail of the
    // previous one.
    snapshot.fill (0.0f);
    const int n = juce::jmin (shapeLength(), snapshotLength);
    for (int i = 0; i < n; ++i)
        snapshot[(size_t) i] = drawnShape->values[i];
}

void WaveformDraw::commitEdit()
{
    if (pluginState == nullptr || wave == nullptr || drawnShape == nullptr)
        return;

    // Stays in scope until the method returns, so the flag, the wave data and the edited state all
    // change under one hold.
    const calvet::ScopedProcessingHold processingHeld (pluginState->getOwner());

    const auto flag = editFlagFor (wave->getId());
    if (flag.isNotEmpty())
    {
        pluginState->setStringParameter (flag, "1");
        wave->setData (drawnShape->values, drawnShape->length);
    }
    // With the noise tool selected the old snapshot stays, so a second noise stroke in a cell
    // starts again from the shape before the first and does not add to it.
    if (selectedShape != WaveformDrawShapeSelector::noise)
        takeSnapshot();
    wave->setEdited (false);
}

//==============================================================================
int WaveformDraw::columnAt (float x) const noexcept
{
    const int columns = juce::jmax (1, gridColumns);
    const int cellWidth = juce::jmax (1, getWidth() / columns);
    // Cell widths round down, so the pixels left over at the right go to the last column: at width
    // 205 with 8 columns a cell is 25 wide, and x = 203 gives 8, limited to 7. The limits also
    // hold for drags that leave the component.
    return juce::jlimit (0, columns - 1, (int) x / cellWidth);
}

int WaveformDraw::rowAt (float y) const noexcept
{
    const int rows = juce::jmax (1, gridRows);
    const int cellHeight = juce::jmax (1, getHeight() / rows);
    if (selectedShape == WaveformDrawShapeSelector::level)
        return juce::jlimit (0, rows, ((int) y + cellHeight / 2) / cellHeight);
    return juce::jlimit (0, rows - 1, (int) y / cellHeight);
}

void WaveformDraw::mouseDown (const juce::MouseEvent& e)
{
    // Both amounts restart with every press, so a drag adjusts from full height and light noise,
    // not from where the last one ended.
    toolAmount = 1.0f;
    noiseAmount = 0.08f;
    leftButtonHeld = e.mods.isLeftButtonDown();
    rightButtonHeld = e.mods.isRightButtonDown();

    const int column = columnAt (e.position.x), row = rowAt (e.position.y);
    // A plain left press draws at once. The noise tool and the right button wait for a drag, which
    // sets their amount, and the second press of a double click draws nothing.
    if (leftButtonHeld && ! rightButtonHeld && e.getNumberOfClicks() != 2
        && selectedShape != WaveformDrawShapeSelector::noise)
    {
        drawShapeInCell (column, row, 1.0f, 0.2f, 0.08f);
        tellListeners();
    }
    currentColumn = column;
    currentRow = row;
    lastMousePosition = e.position;
    repaint();
}

void WaveformDraw::mouseDrag (const juce::MouseEvent& e)
{
    const int column = columnAt (e.position.x), row = rowAt (e.position.y);
    // Upward movement as a fraction of the height: 20 pixels up on a surface 200 high adds 0.1.
    const float dy = (lastMousePosition.y - e.position.y) / (float) juce::jmax (1, getHeight());
    const bool noiseTool = selectedShape == WaveformDrawShapeSelector::noise;

    if (leftButtonHeld)
    {
        if (noiseTool)
        {
            // The noise stays in the cell where the press began; moving the mouse changes just its
            // depth.
            noiseAmount += dy;
            drawShapeInCell (currentColumn, currentRow, toolAmount, 0.2f, noiseAmount);
            lastMousePosition.y = e.position.y;
            repaint();
        }
        else
        {
            // The other tools redraw when the pointer enters another cell. Only cells the pointer
            // is in when an event arrives are drawn, so a fast drag can skip columns.
            if (column != currentColumn)
            {
                drawShapeInCell (column, row, 1.0f, 0.2f, noiseAmount);
                currentColumn = column;
                repaint();
            }
            if (row != currentRow)
            {
                drawShapeInCell (column, row, 1.0f, 0.2f, noiseAmount);
                currentRow = row;
                repaint();
            }
        }
    }
    else if (rightButtonHeld)
    {
        if (noiseTool)
        {
            noiseAmount += dy;
            drawShapeInCell (currentColumn, currentRow, toolAmount, 0.2f, noiseAmount);
        }
        else
        {
            toolAmount += dy;
            // The raw amount scales the height and may go below 0, which turns the shape over. The
            // bend is limited because the curves divide by zero at 0 and 1; dragging down half the
            // height brings it to 0.5, a straight line.
            drawShapeInCell (currentColumn, currentRow, toolAmount, juce::jlimit (0.005f, 0.999f, toolAmount), noiseAmount);
        }
        // Moving the reference point makes the next dy an increment; otherwise the whole distance
        // would be added again at each event.
        lastMousePosition.y = e.position.y;
        repaint();
    }
    tellListeners();
}

void WaveformDraw::mouseUp (const juce::MouseEvent&)
{
    const int n = shapeLength();
    for (int i = 0; i < n; ++i)
    {
        // Strong amounts can push samples beyond -1..1 while dragging, so they are limited here,
        // before commitEdit hands them to the wave. NaN passes through jlimit unchanged and needs
        // its own test, which turns it into 0.
        const float v = drawnShape->values[i];
        const float limited = juce::jlimit (-1.0f, 1.0f, v);
        if (limited != v || std::isnan (v))
            setValue (i, std::isnan (v) ? 0.0f : limited);
    }
    commitEdit();
    // Told after the commit, so a listener that reads the wave finds the finished stroke.
    tellListeners();
}

//==============================================================================
juce::Path WaveformDraw::makeCurve (const float* values, int count, float w, float h) const
{
    juce::Path path;
    // The path starts and ends on the centre line one pixel outside the view. Filling it therefore
    // shades the area between curve and centre, and the joining strokes at both ends stay out of
    // sight.
    path.startNewSubPath (-1.0f, h * 0.5f);
    const int pixels = (int) w;
    if (count > 0 && pixels > 0)
    {
        const double samplesPerPixel = (double) count / (double) pixels;
        for (int x = 0; x < pixels; ++x)
        {
            const double position = x * samplesPerPixel;
            // With 2048 samples over 200 pixels, x = 3 falls on 30.72, which blends 28 % of sample
            // 30 with 72 % of sample 31. The second index wraps, so a position after the last
            // sample blends towards the first.
            const int index = (int) position % count;
            const float weight = (float) (position - std::floor (position));
            const float value = values[index] * (1.0f - weight) + values[(index + 1) % count] * weight;
            // A value of 1 lands on the top edge and -1 on the bottom; anything beyond, as may
            // occur during a drag, is held at the edge.
            path.lineTo ((float) x, juce::jlimit (0.0f, h, (0.5f - value * 0.5f) * h));
        }
    }
    path.lineTo (w + 1.0f, h * 0.5f);
    return path;
}

void WaveformDraw::paint (juce::Graphics& g)
{
    const auto main = calvet::accentColourOf (*this);
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (main);
    g.drawRect (getLocalBounds());

    g.setColour (juce::Colours::grey.withAlpha ((juce::uint8) 178));
    const int rows = juce::jmax (1, gridRows), columns = juce::jmax (1, gridColumns);
    for (int k = 1; k < rows; ++k)
        g.fillRect (0.0f, (float) k * h / (float) rows, w, 1.0f);
    for (int k = 1; k < columns; ++k)
        g.fillRect ((float) k * w / (float) columns, 0.0f, 1.0f, h);

    // The reference is drawn before the edited shape and so lies behind it. A negative position
    // hides it, as does one at or past the frame count.
    if (referenceWavetable != nullptr && referencePosition >= 0.0f)
    {
        const int frames = referenceWavetable->getNumFrames();
        const int index = (int) referencePosition;
        if (index < frames)
        {
            auto* a = referenceWavetable->getFrame (index);
            auto* b = index + 1 < frames ? referenceWavetable->getFrame (index + 1) : a;
            // The frames are mixed sample by sample, so their lengths must match. At position 2.25
            // the result is 75 % of frame 2 and 25 % of frame 3; the last frame has no successor
            // and is paired with itself.
            if (a != nullptr && b != nullptr && a->getLength() > 0 && a->getLength() == b->getLength())
            {
                const float blend = referencePosition - (float) index;
                juce::HeapBlock<float> mixed ((size_t) a->getLength());
                for (int i = 0; i < a->getLength(); ++i)
                    mixed[i] = a->getData()[i] * (1.0f - blend) + b->getData()[i] * blend;
                g.setColour (juce::Colours::grey.withAlpha ((juce::uint8) 204));
                g.strokePath (makeCurve (mixed, a->getLength(), w, h), juce::PathStrokeType (2.0f));
            }
        }
    }

    if (shapeLength() > 0)
    {
        auto curve = makeCurve (drawnShape->values, shapeLength(), w, h);
        g.setGradientFill (juce::ColourGradient (main.withAlpha ((juce::uint8) 26), 0.0f, 0.0f,
                                                 main.withAlpha ((juce::uint8) 153), 0.0f, h, false));
        g.fillPath (curve);
        g.setColour (main.withAlpha ((juce::uint8) 230));
        g.strokePath (curve, juce::PathStrokeType (3.0f));
    }

    if (caption.isNotEmpty())
    {
        g.setColour (main);
        g.setFont (26.0f);
        g.drawFittedText (caption, 0, 0, getWidth(), 40, juce::Justification::centred, 1);
    }
}

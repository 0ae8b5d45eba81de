/*
 * Stores a curve as parallel arrays of atomics plus a point count, and edits, samples and saves
 * it. Reads by index clamp to that count, so an edit moves values within fixed storage and adjusts
 * the count instead of allocating. The plain setters change one value silently, while insertPoint,
 * removePoint and loadFromXml finish by notifying the listeners. Neither edits nor loads rebuild
 * the lookup table: updateLookupTable has to run after them for the table to follow the points.
 * Stored loop indices may lie outside the points; getLoopStart and getLoopEnd bring them into
 * range.
 */
#include "engine/modulation/EnvelopeStages.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace calvet
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    juce::String joinFloats (const std::vector<float>& values)
    {
        juce::StringArray texts;
        for (auto v : values)
            texts.add (juce::String (v));
        return texts.joinIntoString (",");
    }

    // A missing attribute gives an empty list, which makes loadFromXml count no whole points and
    // fall back to the built-in shape.
    juce::StringArray splitList (const juce::XmlElement& element, const char* name)
    {
        if (! element.hasAttribute (name))
            return {};

        return juce::StringArray::fromTokens (element.getStringAttribute (name), ",", {});
    }
}

EnvelopeStages::EnvelopeStages (const juce::String& envelopeId, int shapeToUse, bool withLookupTable)
    : id (envelopeId), shape (shapeToUse), lookupTableEnabled (withLookupTable)
{
    for (auto& v : lookupTable)
        v.store (0.0f, relaxed);

    setDefaultShape (shapeToUse);

    if (lookupTableEnabled)
        updateLookupTable (defaultLookupTableSize);
}

//==============================================================================
void EnvelopeStages::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void EnvelopeStages::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void EnvelopeStages::sendChangeMessage()
{
    // Counts down and checks the size again because a callback may remove listeners. With three
    // registered, if the call at index 2 removes two of them, index 1 is past the new size and is
    // skipped.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i >= listeners.size())
            continue;

        listeners.getUnchecked (i)->envelopeChanged (id);
    }
}

//==============================================================================
void EnvelopeStages::writePoint (int index, float time, float level, int curveType, float curve) noexcept
{
    times[(size_t) index].store (time, relaxed);
    amps[(size_t) index].store (level, relaxed);
    curveTypes[(size_t) index].store (curveType, relaxed);
    curves[(size_t) index].store (curve, relaxed);
}

// A NaN or an infinity is dropped and the old time stays, whereas addPoint and insertPoint replace
// such a value with 0.
void EnvelopeStages::setTime (int index, float time) noexcept
{
    if (juce::isPositiveAndBelow (index, getNumPoints()) && std::isfinite (time))
        times[(size_t) index].store (time, relaxed);
}

void EnvelopeStages::setAmp (int index, float level) noexcept
{
    if (juce::isPositiveAndBelow (index, getNumPoints()) && std::isfinite (level))
        amps[(size_t) index].store (level, relaxed);
}

void EnvelopeStages::setCurve (int index, float curve) noexcept
{
    if (juce::isPositiveAndBelow (index, getNumPoints()) && std::isfinite (curve))
        curves[(size_t) index].store (curve, relaxed);
}

void EnvelopeStages::setCurveType (int index, int type) noexcept
{
    if (juce::isPositiveAndBelow (index, getNumPoints()))
        curveTypes[(size_t) index].store (type, relaxed);
}

bool EnvelopeStages::addPoint (float time, float level)
{
    const int count = getNumPoints();

    if (count >= maxPoints)
        return false;

    writePoint (count, finiteOr (time, 0.0f), finiteOr (level, 0.0f), exponentialCurve, 0.5f);
    numPoints.store (count + 1, relaxed);
    return true;
}

void EnvelopeStages::insertPoint (int index, float time, float level)
{
    const int count = getNumPoints();

    // An index past the end is clamped and appends. With -1 or full storage nothing is inserted,
    // yet the listeners are still told.
    if (index != -1 && count < maxPoints)
    {
        index = juce::jlimit (0, count, index);

        // Shift from the end so that a reader never sees a point outside the count.
        for (int i = count; i > index; --i)
            writePoint (i, times[(size_t) i - 1].load (relaxed), amps[(size_t) i - 1].load (relaxed),
                        curveTypes[(size_t) i - 1].load (relaxed), curves[(size_t) i - 1].load (relaxed));

        writePoint (index, finiteOr (time, 0.0f), finiteOr (level, 0.0f), exponentialCurve, 0.5f);
        numPoints.store (count + 1, relaxed);

        // The loop indices follow their points. With a loop from 1 to 3, inserting at 1 gives 2 to
        // 4, inserting at 2 gives 1 to 4, and inserting at 4 changes neither.
        const int start = loopStart.load (relaxed), end = loopEnd.load (relaxed);

        if (index <= start)
        {
            loopStart.store (juce::jmax (start + 1, 0), relaxed);
            loopEnd.store (juce::jmax (end + 1, 1), relaxed);
        }
        else if (index <= end)
        {
            loopEnd.store (juce::jmax (end + 1, 1), relaxed);
        }
    }

    sendChangeMessage();
}

void EnvelopeStages::removePoint (int index)
{
    const int count = getNumPoints();

    if (juce::isPositiveAndBelow (index, count))
    {
        // Lower the count first so that a reader never sees the stale last point.
        numPoints.store (count - 1, relaxed);

        for (int i = index; i < count - 1; ++i)
            writePoint (i, times[(size_t) i + 1].load (relaxed), amps[(size_t) i + 1].load (relaxed),
                        curveTypes[(size_t) i + 1].load (relaxed), curves[(size_t) i + 1].load (relaxed));

        // The reverse of insertPoint's shift: with a loop from 1 to 3, removing point 1 gives 0 to
        // 2 and removing point 2 gives 1 to 2. A start at 0 stays there, so the next point takes
        // over as loop start.
        const int start = loopStart.load (relaxed), end = loopEnd.load (relaxed);

        if (index <= start)
        {
            loopStart.store (start <= 0 ? 0 : start - 1, relaxed);
            loopEnd.store (end <= 1 ? 1 : end - 1, relaxed);
        }
        else if (index <= end)
        {
            loopEnd.store (end <= 1 ? 1 : end - 1, relaxed);
        }
    }

    sendChangeMessage();
}

void EnvelopeStages::clearPoints() noexcept
{
    numPoints.store (0, relaxed);
}

// Because the points are appended, a model that already has some needs clearPoints first, as
// loadFromXml does.
void EnvelopeStages::setDefaultShape (int shapeToUse)
{
    switch (shapeToUse)
    {
        case mainEnvelopeShape:
        {
            // Attack 10 ms, no hold, decay 200 ms to a sustain level of 1, release 80 ms.
            const float points[][3] = { { 0.0f, 0.0f, 0.6f }, { 0.01f, 1.0f, 0.5f }, { 0.0f, 1.0f, 0.2f },
                                        { 0.2f, 1.0f, 0.1f }, { 0.08f, 0.0f, 0.5f } };
            for (auto& p : points)
            {
                addPoint (p[0], p[1]);
                setCurve (getNumPoints() - 1, p[2]);
            }
            sustainOn.store (true, relaxed);
            // Point 3 is the end of the decay and doubles as the sustain point, since getPointOf
            // takes the loop start for sustainControl; -1 means no loop end.
            loopStart.store (3, relaxed);
            loopEnd.store (-1, relaxed);
            break;
        }

        case modulationEnvelopeShape:
            // A fall from 1 to 0 over one tempo unit.
            addPoint (0.0f, 1.0f);
            addPoint (1.0f, 0.0f);
            loopStart.store (0, relaxed);
            loopEnd.store (1, relaxed);
            break;

        // The default curve value of 0.5 makes this a straight line. No loop indices are set, and
        // with these two points getLoopStart brings a stored 3 down to 1.
        case expressionShape:
            addPoint (0.0f, 0.0f);
            addPoint (1.0f, 1.0f);
            break;

        default:
            break;
    }
}

void EnvelopeStages::setMode (int newMode)
{
    mode.store (newMode, relaxed);

    struct Flags { bool sustainOn, releaseEnabled, holdAtLoopEnd; };
    // The rows are looked up by the mode's number, so their order has to match the Mode enum. A
    // mode outside the table is still stored, but the flags keep their earlier values.
    static constexpr Flags table[] = { { false, false, false },  // one shot
                                       { true, false, false },   // loop
                                       { true, true, false },    // loop until release
                                       { false, true, true } };  // sustain at the loop end

    if (juce::isPositiveAndBelow (newMode, (int) std::size (table)))
    {
        sustainOn.store (table[newMode].sustainOn, relaxed);
        releaseEnabled.store (table[newMode].releaseEnabled, relaxed);
        holdAtLoopEnd.store (table[newMode].holdAtLoopEnd, relaxed);
    }
}

int EnvelopeStages::getLoopStart() const noexcept
{
    return juce::jlimit (0, getLastPointIndex(), loopStart.load (relaxed));
}

int EnvelopeStages::getPointOf (StageControl control) const noexcept
{
    // Different controls can share a point: in the two-point modulation shape, attack and release
    // both mean point 1, sustain means point 0, the loop start, and hold and decay find none.
    int index = -1;
    switch (control)
    {
        case attackControl:    index = 1; break;
        case holdControl:      index = 2; break;
        case decayControl:     index = 3; break;
        case sustainControl:   index = getLoopStart(); break;
        case releaseControl:   index = getNumPoints() - 1; break;
        case numStageControls: break;
    }
    return juce::isPositiveAndBelow (index, getNumPoints()) ? index : -1;
}

std::optional<float> EnvelopeStages::getControlValue (StageControl control) const noexcept
{
    const int index = getPointOf (control);
    if (index < 0)
        return std::nullopt;
    return control == sustainControl ? getAmp (index) : getTime (index);
}

bool EnvelopeStages::setControlValue (StageControl control, float value) noexcept
{
    const int index = getPointOf (control);
    if (index < 0 || ! std::isfinite (value))
        return false;

    if (control == sustainControl)
        setAmp (index, juce::jlimit (0.0f, 1.0f, value));
    else
        setTime (index, juce::jmax (0.0f, value));
    return true;
}

int EnvelopeStages::getLoopEnd() const noexcept
{
    return juce::jlimit (-1, getLastPointIndex(), loopEnd.load (relaxed));
}

// In envelopes the times are durations, so the sum is when the loop start is reached: 0 + 0.01 + 0
// + 0.2 = 0.21 s for the built-in main shape. Without points the last index is -1 and the sum
// stays 0.
float EnvelopeStages::getTimeToLoopStart() const noexcept
{
    float sum = 0.0f;
    const int last = juce::jmin (getLoopStart(), getNumPoints() - 1);

    for (int i = 0; i <= last; ++i)
        sum += times[(size_t) i].load (relaxed);

    return sum;
}

void EnvelopeStages::clampLoopIndices() noexcept
{
    loopStart.store (getLoopStart(), relaxed);
    loopEnd.store (getLoopEnd(), relaxed);
}

//==============================================================================
float EnvelopeStages::curveConstant (float curve) noexcept
{
    // Curve 0.5 gives m = 0.5 and k = -1, for which shapeAt returns x itself. Curve 0.8 gives k =
    // -4, so halfway through the segment the shape is only 0.5 / 2.5 = 0.2. The upper limit keeps
    // k below 0, without which x = 0 would give 0 / 0; the lower one keeps m from reaching 0 in
    // the division.
    const float m = juce::jlimit (0.005f, 0.999f, 1.0f - finiteOr (curve, 0.5f));
    return 1.0f - 1.0f / m;
}

// Walks the segments once, with position counting the entries since the current segment began.
// Times are positions on the 0 to 1 axis here, so with 256 entries a point at 0.5 ends the first
// segment after 128.
void EnvelopeStages::updateLookupTable (int numEntries)
{
    if (! lookupTableEnabled)
        return;

    const int n = juce::jlimit (1, defaultLookupTableSize, numEntries);
    const int count = getNumPoints();
    int entry = 0;

    if (count < minPoints)
    {
        const float level = count > 0 ? getAmp (0) : 0.0f;
        for (; entry < n; ++entry)
            lookupTable[(size_t) entry].store (level, relaxed);
    }
    else
    {
        int segment = 0;
        float start = getAmp (0);
        float step = getAmp (1) - start;
        float k = curveConstant (getCurve (0));
        // A segment takes at least one entry, so two points at the same position do not divide by
        // zero.
        float length = juce::jmax ((float) n * getTime (1), 1.0f);
        int position = 0;

        for (; entry < n; ++entry)
        {
            float x = (float) position / length;

            // Past the last point the last segment's formula continues; a curve above 0.5
            // has a pole just beyond its end there, so such a curve holds its end level.
            if (x > 1.0f && k < -1.0f)
                x = 1.0f;

            const float y = start + shapeAt (x, k) * step;

            // The entry just computed still belongs to the old segment; the next one begins the
            // new segment at x = 0, exactly on its start level. The last segment is not left, so
            // its position counts on to the end of the table.
            if ((float) (position + 1) >= length && segment + 1 < count - 1)
            {
                ++segment;
                start = getAmp (segment);
                step = getAmp (segment + 1) - start;
                k = curveConstant (getCurve (segment));
                length = juce::jmax ((float) n * (getTime (segment + 1) - getTime (segment)), 1.0f);
                position = 0;
            }
            else
            {
                ++position;
            }

            lookupTable[(size_t) entry].store (y, relaxed);
        }
    }

    // n is at least 1, so this index is valid. The rest is filled because getLookupValue clamps to
    // the full table size and not to n.
    const float lastValue = lookupTable[(size_t) n - 1].load (relaxed);
    for (; entry < defaultLookupTableSize; ++entry)
        lookupTable[(size_t) entry].store (lastValue, relaxed);

    lookupTableSize = defaultLookupTableSize;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> EnvelopeStages::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> (id);
    const int count = getNumPoints();

    std::vector<float> timeList, ampList, curveList;
    juce::StringArray typeList;

    for (int i = 0; i < count; ++i)
    {
        timeList.push_back (getTime (i));
        ampList.push_back (getAmp (i));
        typeList.add (juce::String (getCurveType (i)));
        curveList.push_back (getCurve (i));
    }

    // The clamped indices, as a load would leave them: saving, loading and saving again
    // gives the same text.
    element->setAttribute ("LoopStart", getLoopStart());
    element->setAttribute ("LoopEnd", getLoopEnd());
    element->setAttribute ("SustainOn", sustainOn.load (relaxed) ? 1 : 0);
    element->setAttribute ("Polarity", polarity.load (relaxed));
    // releaseEnabled and holdAtLoopEnd are not written, since setMode derives them from this value
    // on loading.
    element->setAttribute ("Mode", getMode());
    element->setAttribute ("Grid", grid.load (relaxed));
    element->setAttribute ("Trigger", trigger.load (relaxed));
    element->setAttribute ("PresetName", presetName);
    element->setAttribute ("times", joinFloats (timeList));
    element->setAttribute ("amps", joinFloats (ampList));
    element->setAttribute ("curveTypes", typeList.joinIntoString (","));
    element->setAttribute ("curves", joinFloats (curveList));
    element->setAttribute ("Source", source.load (relaxed));
    return element;
}

void EnvelopeStages::loadFromXml (const juce::XmlElement& element)
{
    loopStart.store (element.getIntAttribute ("LoopStart", 0), relaxed);
    loopEnd.store (element.getIntAttribute ("LoopEnd", 0), relaxed);
    polarity.store (element.getIntAttribute ("Polarity", 0), relaxed);
    // Held back until the end, because setMode replaces the sustainOn read below for modes 0 to 3.
    const int loadedMode = element.getIntAttribute ("Mode", 0);
    grid.store (element.getIntAttribute ("Grid", 0), relaxed);
    trigger.store (element.getIntAttribute ("Trigger", 0), relaxed);
    sustainOn.store (element.getBoolAttribute ("SustainOn", false), relaxed);
    presetName = element.getStringAttribute ("PresetName", presetName);
    source.store (element.getIntAttribute ("Source", 0), relaxed);

    const auto timeTexts = splitList (element, "times");
    const auto ampTexts = splitList (element, "amps");
    const auto typeTexts = splitList (element, "curveTypes");
    const auto curveTexts = splitList (element, "curves");

    // The players read all four lists at the same index: keep only whole points.
    const int count = std::min ({ timeTexts.size(), ampTexts.size(), typeTexts.size(),
                                  curveTexts.size(), maxPoints });

    clearPoints();

    // One short list is enough to land here: five times with a single curve count as one point.
    // The built-in main and modulation shapes also replace the loop indices read above.
    if (count < minPoints)
    {
        setDefaultShape (shape);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            writePoint (i,
                        finiteOr ((float) readNumber (timeTexts[i]), 0.0f),
                        finiteOr ((float) readNumber (ampTexts[i]), 0.0f),
                        typeTexts[i].getIntValue(),
                        finiteOr ((float) readNumber (curveTexts[i]), 0.5f));

        numPoints.store (count, relaxed);
    }

    // Needs the final count, as both indices are limited by it: a saved end of 9 with five points
    // becomes 4.
    clampLoopIndices();
    setMode (loadedMode);
    sendChangeMessage();
}

} // namespace calvet

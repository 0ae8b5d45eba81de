#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <optional>

namespace calvet
{

class BPMAndTimeSignature;

/** The editable point model behind every drawn curve: the main amplitude envelope,
    the modulation envelopes and the expression response curves.

    Point i has a time, a level (amp), a curve value and a curve type. Segment i runs
    from point i to point i + 1 and is shaped by curve i. In envelopes, time i is the
    duration of the segment that ends at point i (seconds for the main envelope, tempo
    units for the modulation envelopes; time 0 plays no part). In expression curves,
    time i is the point's position on the input axis from 0 to 1.

    Threads: the message thread edits the model while the envelope players and
    expression sources read it on the audio thread without a lock. The points live in
    fixed storage that is never reallocated or freed while the model exists, so an edit
    (insert, remove, load) can at worst make a player read one segment from a shape that
    is being changed, but never read freed memory or past the storage. Every read by
    index is clamped to the current number of points. */
class EnvelopeStages
{
public:
    /** Points the storage holds; longer saved lists are cut to this length. */
    static constexpr int maxPoints = 256;
    /** A shape needs at least one segment; the players and the lookup table read two points. */
    static constexpr int minPoints = 2;
    static constexpr int defaultLookupTableSize = 256;

    enum Shape { mainEnvelopeShape = 0, modulationEnvelopeShape = 4, expressionShape = 6 };
    enum Mode { oneShot = 0, loop = 1, loopRelease = 2, sustain = 3 };
    enum Polarity { positive = 0, negative = 1, bipolar = 2 };
    enum CurveType { exponentialCurve = 0, stairsCurve = 1, sineCurve = 2, sineRampCurve = 3 };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void envelopeChanged (const juce::String& id) = 0;
    };

    EnvelopeStages (const juce::String& id, int shape, bool hasLookupTable);
    ~EnvelopeStages() = default;

    const juce::String& getId() const noexcept { return id; }
    int getShape() const noexcept { return shape; }

    //==============================================================================
    /** Null and already registered listeners are ignored. */
    void addListener (Listener*);
    /** Editor panels come and go while the model lives on: a panel removes itself
        before it is destroyed. An absent listener is ignored. */
    void removeListener (Listener*);
    /** Tells every listener, last registered first, on the calling thread. */
    void sendChangeMessage();

    //==============================================================================
    int getNumPoints() const noexcept { return numPoints.load (std::memory_order_relaxed); }
    int getLastPointIndex() const noexcept { return juce::jmax (0, getNumPoints() - 1); }

    /** Point reads clamp the index to the existing points (to 0 when there are none). */
    float getTime (int index) const noexcept       { return times[(size_t) clampIndex (index)].load (std::memory_order_relaxed); }
    float getAmp (int index) const noexcept        { return amps[(size_t) clampIndex (index)].load (std::memory_order_relaxed); }
    float getCurve (int index) const noexcept      { return curves[(size_t) clampIndex (index)].load (std::memory_order_relaxed); }
    int getCurveType (int index) const noexcept    { return curveTypes[(size_t) clampIndex (index)].load (std::memory_order_relaxed); }

    /** Point writes ignore an index outside the existing points. They send nothing. */
    void setTime (int index, float time) noexcept;
    void setAmp (int index, float level) noexcept;
    void setCurve (int index, float curve) noexcept;
    void setCurveType (int index, int type) noexcept;

    /** Appends a point with curve 0.5 and curve type 0; false when the storage is full. Sends nothing. */
    bool addPoint (float time, float level);
    /** Inserts a point and shifts the loop indices; -1 only notifies. Sends the change message. */
    void insertPoint (int index, float time, float level);
    /** Removes a point and shifts the loop indices; -1 only notifies. Sends the change message. */
    void removePoint (int index);
    /** Removes every point. Sends nothing. */
    void clearPoints() noexcept;

    /** Appends the built-in shape's points (0 main envelope, 4 modulation envelope,
        6 expression curve) and its loop settings. */
    void setDefaultShape (int shapeToUse);

    /** Stores the mode and sets sustainOn, releaseEnabled and holdAtLoopEnd from it. */
    void setMode (int newMode);
    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }

    /** Loop start clamped to the points, so a player never reads past them. */
    int getLoopStart() const noexcept;
    /** Loop end clamped to -1 (none) .. last point. */
    int getLoopEnd() const noexcept;

    /** The values an envelope panel's five controls stand for: attack, hold and decay are the
        times of points 1, 2 and 3, sustain the level of the loop-start point, release the time
        of the last point. The main envelope's host parameters and knobs follow the same points. */
    enum StageControl { attackControl = 0, holdControl, decayControl, sustainControl, releaseControl, numStageControls };

    /** The point a control stands for, or -1 when the shape has no such point. */
    int getPointOf (StageControl) const noexcept;
    /** The control's value, or nullopt when the shape has no such point. */
    std::optional<float> getControlValue (StageControl) const noexcept;
    /** Writes a control's value into its point (a level kept to 0..1, a time to 0 or more);
        false when the shape has no such point. Sends nothing; safe on the audio thread. */
    bool setControlValue (StageControl, float value) noexcept;

    /** Sum of the times from point 0 to the loop start. */
    float getTimeToLoopStart() const noexcept;

    //==============================================================================
    /** Rebuilds the lookup table of an expression curve (no-op without one). The table
        keeps at most defaultLookupTableSize entries; shorter tables repeat their last entry. */
    void updateLookupTable (int numEntries);
    bool hasLookupTable() const noexcept { return lookupTableEnabled; }
    int getLookupTableSize() const noexcept { return lookupTableSize; }
    /** An entry of the lookup table, index clamped to the table. */
    float getLookupValue (int index) const noexcept
    {
        return lookupTable[(size_t) juce::jlimit (0, defaultLookupTableSize - 1, index)].load (std::memory_order_relaxed);
    }

    /** The segment shape shared by the lookup table and the players: position x (0..1)
        through a segment with the given curve value gives 0..1; 0.5 is a straight line. */
    static float curveConstant (float curve) noexcept;
    static float shapeAt (float x, float k) noexcept { return x / ((x - 1.0f) * k + x); }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Reads an element written by createXml. The four point lists are cut to the
        shortest of them; a shape with fewer than minPoints points falls back to the
        built-in shape; loop indices are clamped to the points; unreadable numbers
        become 0 (times, levels) or 0.5 (curves). Sends the change message. */
    void loadFromXml (const juce::XmlElement&);

    //==============================================================================
    // Settings the editors and players share. Written by the editors and read by the
    // players on the audio thread, or the other way round for the display fields.
    std::atomic<int> currentStage { 0 };          // player's stage for the editors (-1 when ended)
    std::atomic<bool> sustaining { false };       // main envelope holds at its sustain point
    std::atomic<float> playheadPosition { 0.0f }; // position in the stage, or an expression input
    std::atomic<float> currentValue { 0.0f };     // restart level of a loop, or an expression output
    std::atomic<bool> releaseEnabled { false };
    std::atomic<bool> holdAtLoopEnd { false };
    std::atomic<int> polarity { positive };
    std::atomic<int> grid { 0 };
    std::atomic<int> trigger { 1 };
    juce::String presetName { "Default" };
    BPMAndTimeSignature* tempo = nullptr;
    std::atomic<int> source { 0 };                // expression input type; 0 is off
    std::atomic<bool> startFromPointLevel { true };
    std::atomic<bool> sustainOn { false };
    std::atomic<int> loopStart { 3 };
    std::atomic<int> loopEnd { -1 };
    std::atomic<double> sampleRate { 44100.0 };

private:
    int clampIndex (int index) const noexcept { return juce::jlimit (0, juce::jmax (0, getNumPoints() - 1), index); }
    void writePoint (int index, float time, float level, int curveType, float curve) noexcept;
    void clampLoopIndices() noexcept;

    juce::String id;
    std::atomic<int> mode { oneShot };
    int shape;
    bool lookupTableEnabled;
    int lookupTableSize = defaultLookupTableSize;
    juce::Array<Listener*> listeners;

    std::atomic<int> numPoints { 0 };
    std::array<std::atomic<float>, maxPoints> times {}, amps {}, curves {};
    std::array<std::atomic<int>, maxPoints> curveTypes {};
    std::array<std::atomic<float>, defaultLookupTableSize> lookupTable {};

    JUCE_DECLARE_NON_COPYABLE (EnvelopeStages)
};

} // namespace calvet

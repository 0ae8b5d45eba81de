#pragma once

#include "engine/modulation/ModulationMatrixState.h"
#include <array>
#include <memory>

namespace calvet
{

/** Turns the matrix rows into signals. For every destination that a routed row targets
    it keeps a buffer of bufferSize floats, and for every rendered span it adds each
    enabled row's source signal times the row's amount into its destination's buffer.

    The owner hands it a table of source buffers (indexed by source number) and reads
    the destination buffers; a null destination buffer means "not modulated". The
    synthesiser's router computes the global destinations, each voice's router the
    per-voice ones; every router publishes the destination values it computes into the
    state for the editor.

    Buffers are allocated and freed only on the message thread, under the state's lock
    (the processor's callback lock, which the host wrappers hold around every audio
    callback); the clear and apply operations run on the audio thread, never allocate
    and never lock. */
class ModulationMatrix : public ModulationMatrixState::Listener
{
public:
    static constexpr int bufferSize = 4096;
    static constexpr int maxDestinationBuffers = 130;

    explicit ModulationMatrix (ModulationMatrixState& state);
    ~ModulationMatrix() override;

    /** The owner's table of source buffers, indexed by source number, each at least bufferSize long. */
    void setSourceBuffers (const float* const* table) noexcept { sourceBuffers = table; }

    /** The destination's buffer, or null while no routed row targets it. */
    float* getDestinationBuffer (int destinationIndex) const noexcept
    {
        // Inline: each voice asks for a few dozen of these a block.
        return juce::isPositiveAndBelow (destinationIndex, maxDestinationBuffers)
                 ? destinationBuffers[(size_t) destinationIndex].get() : nullptr;
    }
    bool hasDestinationBuffer (int destinationIndex) const noexcept { return getDestinationBuffer (destinationIndex) != nullptr; }

    /** Whether any row (enabled or not, routed or not) targets the destination. */
    bool isDestinationUsed (int destinationIndex) const noexcept;
    /** Whether an enabled row uses one of the four LFOs as its source. */
    bool isAnyLfoUsed() const noexcept;

    /** Brings the routed rows and the buffers in line with the state's rows. Suspends
        the audio callback meanwhile. Message thread. */
    void rebuildRoutes();
    /** Forgets every route and frees every buffer. Message thread. */
    void clearRoutes();

    int getNumRoutedRows() const noexcept { return routedRows.size(); }

    //==============================================================================
    // Audio thread. Spans are sample positions start <= n < end of the buffers (end first).

    /** Zeroes the span of the per-voice destinations and their published values. */
    void clearDestinations (int end, int start) noexcept;
    /** Zeroes the span of the global destinations (59 and above, but not master pitch)
        and their published values; the synthesiser calls it at the start of its span. */
    void clearGlobalDestinations (int end, int start) noexcept;
    /** Zeroes the span of the LFO level and speed destinations and their published values. */
    void clearLfoDestinations (int end, int start) noexcept;

    /** Sums the per-voice destinations: below the LFO band, master pitch and master volume. */
    void applyVoiceRoutes (int end, int start) noexcept;
    /** Sums the global destinations: 59 and above, except master pitch. */
    void applyGlobalRoutes (int end, int start) noexcept;
    /** Sums the LFO level and speed destinations at one sample, so LFOs can modulate LFOs. */
    void applyRoutesAtSample (int sampleIndex) noexcept;
    /** Whether applyRoutesAtSample has anything to sum (an enabled row into the LFO band
        with its buffers); without, the LFOs can be rendered a span at a time. */
    bool hasActiveLfoRoutes() const noexcept;

    //==============================================================================
    int getFirstGlobalDestination() const noexcept { return firstGlobalDestination; }
    int getFirstLfoDestination() const noexcept { return firstGlobalDestination - 2 * lfoDestinationCount; }
    bool isVoiceDestination (int d) const noexcept { return (d > 0 && d < getFirstLfoDestination()) || d == masterPitchDestination || d == masterVolumeDestination; }
    bool isLfoDestination (int d) const noexcept { return d >= getFirstLfoDestination() && d < firstGlobalDestination; }
    bool isGlobalDestination (int d) const noexcept { return d >= firstGlobalDestination && d != masterPitchDestination; }

    // ModulationMatrixState::Listener
    void matrixRowChanged (ModulationMatrixState::Row* row, bool fromEdit) override;
    void modulationSourceUsageChanged (int, bool, bool) override {}
    void matrixReloaded (bool) override {}
    void matrixAboutToLoad() override {}
    void matrixRowUpdated (ModulationMatrixState::Row* row) override;

    const int masterPitchDestination = 60;
    const int masterVolumeDestination = 61;
    const int lfoDestinationCount = 4;

private:
    bool canRoute (const ModulationMatrixState::Row&) const noexcept;
    void allocateBuffer (int destinationIndex);
    void freeBufferIfUnused (int destinationIndex);
    template <typename Belongs>
    void clearSpans (int end, int start, Belongs&& belongs) noexcept;
    template <typename Belongs>
    void applySpans (int end, int start, Belongs&& belongs) noexcept;

    ModulationMatrixState& state;
    const int firstGlobalDestination;
    const int rowCount;
    const int destinationCount;
    juce::Array<ModulationMatrixState::Row*> routedRows;
    const float* const* sourceBuffers = nullptr;
    std::array<std::unique_ptr<float[]>, maxDestinationBuffers> destinationBuffers;

    JUCE_DECLARE_NON_COPYABLE (ModulationMatrix)
};

} // namespace calvet

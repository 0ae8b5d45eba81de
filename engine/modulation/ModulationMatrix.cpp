/*
 * Keeps a list of routed rows and one buffer per used destination in line with the matrix state,
 * and mixes source buffers into them. Row edits and rebuildRoutes change the list and the buffers
 * under the state's lock. For rendering, a span is first cleared and then filled by the apply
 * methods, which only add. The clear and apply methods take no lock themselves, so they depend on
 * their caller to keep route changes out.
 */
#include "engine/modulation/ModulationMatrix.h"
#include "engine/modulation/ModulationNames.h"
#include "core/ProcessingHold.h"

namespace calvet
{

// No row is routed yet: those already set in the state wait for rebuildRoutes or their next edit.
ModulationMatrix::ModulationMatrix (ModulationMatrixState& stateToFollow)
    : state (stateToFollow),
      firstGlobalDestination (stateToFollow.getFirstGlobalDestination()),
      rowCount (stateToFollow.getRowCount()),
      destinationCount (juce::jmin (stateToFollow.getDestinationNames().size(), (int) maxDestinationBuffers))
{
    // Routing a row never grows the list, so the audio thread never sees it reallocated.
    routedRows.ensureStorageAllocated (rowCount);
    state.addListener (this);
}

ModulationMatrix::~ModulationMatrix()
{
    // Stops the callbacks first, so that none can route a row again after the clearing.
    state.removeListener (this);
    clearRoutes();
}

bool ModulationMatrix::isDestinationUsed (int destinationIndex) const noexcept
{
    if (destinationIndex <= 0)
        return false;

    // Asks the state's rows rather than the routed ones, and counts disabled rows too, so
    // switching a row off does not cost the destination its buffer.
    for (int i = 0; i < rowCount; ++i)
        if (state.getRow (i)->destinationIndex == destinationIndex)
            return true;

    return false;
}

bool ModulationMatrix::isAnyLfoUsed() const noexcept
{
    for (int i = 0; i < rowCount; ++i)
    {
        const auto& row = *state.getRow (i);
        // The range test relies on the four LFO sources having consecutive indices. The
        // destination is not looked at.
        if (row.isEnabled() && row.sourceIndex >= ModulationSource::lfo1 && row.sourceIndex <= ModulationSource::lfo4)
            return true;
    }

    return false;
}

// Whether the row is enabled plays no part: a disabled row keeps its route and the apply methods
// pass over it. Index 0 on either side means no route.
bool ModulationMatrix::canRoute (const ModulationMatrixState::Row& row) const noexcept
{
    // The indices select a source buffer and a destination buffer: never route one outside the tables.
    return juce::isPositiveAndBelow (row.sourceIndex, state.getSourceNames().size())
        && juce::isPositiveAndBelow (row.destinationIndex, destinationCount)
        && row.sourceIndex != 0 && row.destinationIndex != 0;
}

void ModulationMatrix::allocateBuffer (int destinationIndex)
{
    auto& buffer = destinationBuffers[(size_t) destinationIndex];

    // Rows with the same destination share one buffer, so an existing one is kept with its
    // contents.
    if (buffer == nullptr)
        buffer.reset (new float[(size_t) bufferSize]()); // zeroed
}

void ModulationMatrix::freeBufferIfUnused (int destinationIndex)
{
    // Callers pass a row's previous destination, which canRoute has not checked, hence the range
    // test.
    if (juce::isPositiveAndBelow (destinationIndex, maxDestinationBuffers) && ! isDestinationUsed (destinationIndex))
        destinationBuffers[(size_t) destinationIndex].reset();
}

//==============================================================================
void ModulationMatrix::matrixRowChanged (ModulationMatrixState::Row* row, bool fromEdit)
{
    // A state load announces its rows one by one; the rebuild after it brings the routes in line.
    if (! fromEdit || row == nullptr)
        return;

    const juce::ScopedLock sl (state.getLock());

    if (canRoute (*row))
    {
        // A row is listed once at most. A second entry would add its source twice, and could
        // outgrow the storage reserved in the constructor.
        if (! routedRows.contains (row))
        {
            routedRows.add (row);
            allocateBuffer (row->destinationIndex);
        }
        else if (row->destinationIndex != row->lastDestination)
        {
            // Moving a row from destination 5 to 7 creates buffer 7 and frees buffer 5, unless
            // another row still names 5. The row must already carry its new index here, or it
            // would count as a user of the old one.
            allocateBuffer (row->destinationIndex);
            freeBufferIfUnused (row->lastDestination);
        }
    }
    else
    {
        // The row leaves the list before its buffer may go, all under one lock.
        routedRows.removeAllInstancesOf (row);
        freeBufferIfUnused (row->lastDestination);
    }
}

void ModulationMatrix::matrixRowUpdated (ModulationMatrixState::Row* row)
{
    // Only switching off needs work: what the row added last would otherwise stay in the buffer
    // until the next clear.
    if (row == nullptr || row->isEnabled())
        return;

    if (auto* buffer = getDestinationBuffer (row->destinationIndex))
    {
        const juce::ScopedLock sl (state.getLock());
        // This also drops what other rows added to the same destination, until they are applied
        // again.
        juce::FloatVectorOperations::clear (buffer, bufferSize);
    }
}

void ModulationMatrix::clearRoutes()
{
    const juce::ScopedLock sl (state.getLock());
    // clearQuick keeps the reserved storage, so later routing still does not reallocate.
    routedRows.clearQuick();

    for (auto& buffer : destinationBuffers)
        buffer.reset();
}

void ModulationMatrix::rebuildRoutes()
{
    // A counted hold: a caller's own (a polyphony change, a state load) keeps the audio
    // callback out after this one ends.
    const calvet::ScopedProcessingHold processingHeld (state.getProcessor());

    // clearRoutes takes the same lock again, which a JUCE critical section allows on one thread.
    // Holding it here keeps the emptied list from being seen before it is refilled.
    const juce::ScopedLock sl (state.getLock());
    clearRoutes();

    for (int i = 0; i < rowCount; ++i)
    {
        auto* row = state.getRow (i);

        if (canRoute (*row))
        {
            routedRows.add (row);
            allocateBuffer (row->destinationIndex);
        }
    }
}

//==============================================================================
template <typename Belongs>
void ModulationMatrix::clearSpans (int end, int start, Belongs&& belongs) noexcept
{
    start = juce::jmax (start, 0);
    end = juce::jmin (end, (int) bufferSize);

    if (start >= end)
        return;

    // A destination shared by several rows is cleared once for each of them, which does no harm
    // because adding is a separate pass.
    for (auto* row : routedRows)
    {
        const int d = row->destinationIndex;

        if (belongs (d))
        {
            if (auto* buffer = getDestinationBuffer (d))
            {
                juce::FloatVectorOperations::clear (buffer + start, end - start);
                state.setCurrentValue (d, 0.0f);
            }
        }
    }
}

template <typename Belongs>
void ModulationMatrix::applySpans (int end, int start, Belongs&& belongs) noexcept
{
    start = juce::jmax (start, 0);
    end = juce::jmin (end, (int) bufferSize);

    if (start >= end || sourceBuffers == nullptr)
        return;

    for (auto* row : routedRows)
    {
        const int d = row->destinationIndex;

        if (! row->isEnabled() || ! belongs (d))
            continue;

        auto* destination = getDestinationBuffer (d);
        const float* source = sourceBuffers[row->sourceIndex];

        if (destination == nullptr || source == nullptr)
            continue;

        // The amount is read once per span, so a change to it takes effect at a span's start.
        juce::FloatVectorOperations::addWithMultiply (destination + start, source + start,
                                                      row->getAmount(), end - start);
        // Reports the first sample of the span as summed so far; the last row for a destination
        // leaves the total.
        state.setCurrentValue (d, destination[start]);
    }
}

void ModulationMatrix::clearDestinations (int end, int start) noexcept
{
    clearSpans (end, start, [this] (int d)
    {
        // The two master destinations are cleared here whatever their index, besides all those
        // below the first global one.
        return d < firstGlobalDestination || d == masterPitchDestination || d == masterVolumeDestination;
    });
}

void ModulationMatrix::clearGlobalDestinations (int end, int start) noexcept
{
    clearSpans (end, start, [this] (int d) { return isGlobalDestination (d); });
}

void ModulationMatrix::clearLfoDestinations (int end, int start) noexcept
{
    clearSpans (end, start, [this] (int d) { return isLfoDestination (d); });
}

void ModulationMatrix::applyVoiceRoutes (int end, int start) noexcept
{
    applySpans (end, start, [this] (int d) { return isVoiceDestination (d); });
}

void ModulationMatrix::applyGlobalRoutes (int end, int start) noexcept
{
    applySpans (end, start, [this] (int d) { return isGlobalDestination (d); });
}

// Uses the same conditions as applyRoutesAtSample, so false means that a call to it would write
// nothing. Keep the two in step.
bool ModulationMatrix::hasActiveLfoRoutes() const noexcept
{
    if (sourceBuffers == nullptr)
        return false;

    for (auto* row : routedRows)
    {
        const int d = row->destinationIndex;

        if (row->isEnabled() && isLfoDestination (d) && getDestinationBuffer (d) != nullptr
            && sourceBuffers[row->sourceIndex] != nullptr)
            return true;
    }

    return false;
}

// The single-sample form of applySpans for LFO destinations. Each source must already hold its
// value at this index.
void ModulationMatrix::applyRoutesAtSample (int i) noexcept
{
    if (! juce::isPositiveAndBelow (i, (int) bufferSize) || sourceBuffers == nullptr)
        return;

    for (auto* row : routedRows)
    {
        const int d = row->destinationIndex;

        if (! row->isEnabled() || ! isLfoDestination (d))
            continue;

        auto* destination = getDestinationBuffer (d);
        const float* source = sourceBuffers[row->sourceIndex];

        if (destination == nullptr || source == nullptr)
            continue;

        // Adds like the span version, so a second call for the same index without a clear would
        // count every route twice.
        destination[i] += source[i] * row->getAmount();
        state.setCurrentValue (d, destination[i]);
    }
}

} // namespace calvet

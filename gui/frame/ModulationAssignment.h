#pragma once

#include <juce_core/juce_core.h>

namespace calvet { class ModulationMatrixState; }

/** Drag-and-drop modulation: which matrix row a drop writes.

    A handle on a modulator page stands for matrix rows: "Row" 0..79 names one row;
    100 + 4e stands for expression source e + 1 (e = 0..7), which owns the four rows
    48 + 4e .. 51 + 4e. A drop on a control whose component ID is a destination ID
    writes one row, decided here without touching any component, so the rule can be
    checked on its own. */
namespace ModulationAssignment
{
/** The 18 draggable source IDs; the index is the matrix source number ("" = none). */
juce::StringArray sourceIds();
/** The 126 destination IDs; the index is the matrix destination number ("" = none). */
juce::StringArray destinationIds();

/** The source number of a handle's "Source" text: its index in sourceIds(), 0 when the
    text is missing or unknown (the handle then moves only its row's destination). */
int sourceIndexFor (const juce::var& sourceProperty);

struct Write
{
    enum class Kind { nothing, destinationOnly, wholeRow };
    Kind kind = Kind::nothing;
    int row = -1;
    int source = 0;
    int destination = 0;

    bool operator== (const Write& other) const noexcept
    {
        return kind == other.kind && (kind == Kind::nothing
                                      || (row == other.row && source == other.source && destination == other.destination));
    }
};

inline constexpr int firstFreeRow = 36, lastFreeRow = 47;
inline constexpr int firstExpressionHandle = 100, lastExpressionHandle = 128;

/** The row write for a drop of the handle with "Row" handleRow and source number
    sourceIndex (0 = none) on destination number destination.
    - destination outside 1..125, or a handle row that addresses no matrix row (below 0,
      80..99, above 128): nothing;
    - no source: only the destination of row handleRow, which must be a real row (0..79);
      an expression handle without a source has no single row and writes nothing;
    - an expression handle: nothing when its first row already has this destination, else
      the first free row of its four, else the first free row of 36..47, else nothing;
    - any other handle: its own row, source and destination, whatever it held. */
Write decide (int handleRow, int sourceIndex, int destination, const calvet::ModulationMatrixState& matrix);

/** Applies a decided write through the matrix state (which takes the processor's
    callback lock), with the state's own display names. Returns false for nothing. */
bool apply (const Write& write, calvet::ModulationMatrixState& matrix);
} // namespace ModulationAssignment

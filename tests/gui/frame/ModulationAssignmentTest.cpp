/*
 * Checks how dropping a modulation source on a control becomes a write to the modulation matrix.
 * The ids of source and control are matched to matrix numbers, where 0 means none; decide then
 * picks a row and returns a Write, and apply carries that Write out. The tests therefore compare
 * decisions as plain values and look at the matrix rows only after apply. An empty Write stands
 * for a drop that changes nothing.
 */
#include <gtest/gtest.h>
#include "gui/frame/ModulationAssignment.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"

namespace ModulationAssignmentTests
{

namespace
{
using Write = ModulationAssignment::Write;
using Kind = Write::Kind;

struct Matrix
{
    calvet::ModulationMatrixState state { calvet::createModulationSourceNameList(),
                                          calvet::createModulationDestinationNameList() };

    // The names come from the state's own lists at the same indices, so a row's numbers and names
    // agree.
    void route (int row, int source, int destination)
    {
        state.setRow (row, source, destination, state.getSourceNames()[source], state.getDestinationNames()[destination]);
    }
};
} // namespace

TEST (ModulationAssignment, IdListsMatchTheMatrixNumbering)
{
    const auto sources = ModulationAssignment::sourceIds();
    const auto destinations = ModulationAssignment::destinationIds();
    ASSERT_EQ (sources.size(), 18);
    ASSERT_EQ (destinations.size(), calvet::ModulationDestination::count);

    EXPECT_EQ (sources[calvet::ModulationSource::adsr1], "adEn1");
    EXPECT_EQ (sources[calvet::ModulationSource::lfo4], "l4");
    EXPECT_EQ (sources[calvet::ModulationSource::expression8], "e8");
    EXPECT_EQ (destinations[calvet::ModulationDestination::filter1Cutoff], "cut");
    EXPECT_EQ (destinations[calvet::ModulationDestination::filter2Resonance], "fRes2");
    EXPECT_EQ (destinations[calvet::ModulationDestination::masterVolume], "mLevel");
    // Checking the first id of each rack and the very last entry catches an id missing or added in
    // between, since the later ones would shift.
    EXPECT_EQ (destinations[calvet::ModulationDestination::rack1First], "efRaverbPreDelay");
    EXPECT_EQ (destinations[calvet::ModulationDestination::rack2First], "efRa2verbPreDelay");
    EXPECT_EQ (destinations[calvet::ModulationDestination::count - 1], "efRa2disDW");

    EXPECT_EQ (ModulationAssignment::sourceIndexFor ("l2"), 7);
    EXPECT_EQ (ModulationAssignment::sourceIndexFor ("mac1"), 0);   // macros cannot be dragged
    EXPECT_EQ (ModulationAssignment::sourceIndexFor (juce::var()), 0);
}

// Which row a drop writes, over a matrix where row 1 is taken, expression 3's first row
// (56) goes to the filter 1 cutoff, and rows 57..59 are taken by other destinations.
TEST (ModulationAssignment, DropDecisions)
{
    Matrix m;
    m.route (1, 6, 7);
    m.route (56, 12, 23);
    m.route (57, 12, 24);
    m.route (58, 12, 25);
    m.route (59, 12, 26);

    struct Case
    {
        const char* what;
        int row, source, destination;
        Write expected;
    };
    // Handles start at 100 and stand four apart, one for each source from 10 to 17, and own four
    // rows from handle - 52 on: 108 is source 12 with rows 56 to 59, 128 is source 17 with rows 76
    // to 79. A handle takes its first free own row; when those are full, the search goes on from
    // row 36.
    const Case cases[] = {
        { "own row, overwritten whatever it held", 1, 1, 23, { Kind::wholeRow, 1, 1, 23 } },
        { "free row without a source: destination only", 40, 0, 61, { Kind::destinationOnly, 40, 0, 61 } },
        { "expression handle onto its first row's destination", 108, 12, 23, {} },
        { "expression handle, own rows full: first free row", 108, 12, 30, { Kind::wholeRow, 36, 12, 30 } },
        { "expression handle with a free own row", 100, 10, 30, { Kind::wholeRow, 48, 10, 30 } },
        { "last expression handle", 128, 17, 30, { Kind::wholeRow, 76, 17, 30 } },
        { "background (no destination)", 3, 1, 0, {} },
        { "destination past the list", 3, 1, 126, {} },
        // Handles that address no matrix row must never reach the matrix.
        { "expression handle without a source", 104, 0, 30, {} },
        { "row past the matrix", 80, 1, 30, {} },
        { "row between the matrix and the handles", 99, 0, 30, {} },
        { "handle past the last expression source", 132, 12, 30, {} },
        { "negative row", -1, 1, 30, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ModulationAssignment::decide (c.row, c.source, c.destination, m.state), c.expected) << c.what;
}

TEST (ModulationAssignment, ExpressionDropWritesNothingWhenEveryRowIsTaken)
{
    Matrix m;
    for (int row = 48; row < 52; ++row)
        m.route (row, 10, 2 + row - 48);
    for (int row = 36; row <= 47; ++row)
        m.route (row, 1, 10 + row - 36);

    // The handle's own rows 48 to 51 and the shared rows 36 to 47 are full, and that is enough for
    // no write: rows 1 and 52 are free but not used. No taken row leads to destination 40, so an
    // existing route cannot explain the empty result.
    EXPECT_EQ (ModulationAssignment::decide (100, 10, 40, m.state), Write {});
}

TEST (ModulationAssignment, ApplyWritesTheRowWithTheStatesNames)
{
    Matrix m;
    m.route (40, 6, 7);

    ASSERT_TRUE (ModulationAssignment::apply ({ Kind::wholeRow, 1, 1, 23 }, m.state));
    const auto* row = m.state.getRow (1);
    EXPECT_EQ (row->sourceIndex, 1);
    EXPECT_EQ (row->destinationIndex, 23);
    EXPECT_EQ (row->destinationName, m.state.getDestinationNames()[23]);
    EXPECT_TRUE (row->isEnabled());

    // Retargeting keeps the row's source.
    ASSERT_TRUE (ModulationAssignment::apply ({ Kind::destinationOnly, 40, 0, 61 }, m.state));
    // The Write carries source 0, and the 6 set by route must survive it.
    EXPECT_EQ (m.state.getRow (40)->sourceIndex, 6);
    EXPECT_EQ (m.state.getRow (40)->destinationIndex, 61);

    EXPECT_FALSE (ModulationAssignment::apply ({}, m.state));
}

} // namespace ModulationAssignmentTests

/*
 * Turns a dropped modulation handle into at most one matrix row write. The ID lists fix the
 * numbering, sourceIndexFor maps a handle's text onto it, decide picks the row by reading the
 * matrix without changing it, and apply carries the decision out. A caller can therefore test for
 * nothing before taking any hold for the write.
 */
#include "gui/frame/ModulationAssignment.h"
#include "engine/modulation/ModulationMatrixState.h"

namespace ModulationAssignment
{
juce::StringArray sourceIds()
{
    return { "", "adEn1", "adEn2", "mEn1", "mEn2", "mEn3", "l1", "l2", "l3", "l4",
             "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8" };
}

// Order is the numbering, so inserting an ID shifts every number after it. The literal list fills
// 0..61; the loop then adds 32 effect IDs per rack, giving 62..93 for "efRa" and 94..125 for
// "efRa2".
juce::StringArray destinationIds()
{
    juce::StringArray ids { "",
        "envAtt", "envDec", "envSus", "envRel",
        "osPit", "o1Mor", "o1Le", "o1Pa", "o1Ph", "o1De", "o1Sp", "o1Fm",
        "o2pit", "o2Mor", "o2Le", "o2Pa", "o2Ph", "o2De", "o2Sp", "o2Mamt", "o2Fm",
        "fDr", "cut", "fRes", "fTra", "fEAm", "fIn", "fAtt", "fHol", "fDecay", "fSus", "fRel",
        "fDr2", "cut2", "fRes2", "fTra2", "f2EAm", "f2In", "f2Att", "f2Hol", "f2Decay", "f2Sus", "f2Rel",
        "suOc", "suLe", "suDr", "subFm", "noCol", "noLe", "noFm",
        "l1Ga", "l2Ga", "l3Ga", "l4Ga", "l1Oc", "l2Oc", "l3Oc", "l4Oc",
        "mDr", "mPit", "mLevel" };

    static const char* const effectSuffixes[] = {
        "verbPreDelay", "verbSize", "verbWidth", "verbMix", "verbHighcut", "verbDamp", "verbMod",
        "cingain", "cthres", "cratio", "catta", "crele", "csatu", "cmagain",
        "phsp", "phdp", "phfb", "cpre", "crat", "cdep", "cmix",
        "dSpeed", "dFeed", "dDamp", "dMix", "pnSp", "pnDEp", "trGsmo", "trGste", "trGsp", "disAmt", "disDW" };

    for (const char* rack : { "efRa", "efRa2" })
        for (const auto* suffix : effectSuffixes)
            ids.add (juce::String (rack) + suffix);

    return ids;
}

int sourceIndexFor (const juce::var& sourceProperty)
{
    if (sourceProperty.isVoid())
        return 0;
    // An unknown text gives -1 from indexOf, which is raised to 0 so that it counts as no source;
    // "l1" gives 6.
    return juce::jmax (0, sourceIds().indexOf (sourceProperty.toString()));
}

Write decide (int handleRow, int sourceIndex, int destination, const calvet::ModulationMatrixState& matrix)
{
    const int rowCount = matrix.getRowCount();
    // The upper bound comes from the matrix's own name list, which apply later indexes with this
    // number.
    if (destination < 1 || destination >= (int) matrix.getDestinationNames().size())
        return {};

    const bool expressionHandle = handleRow >= firstExpressionHandle && handleRow <= lastExpressionHandle;
    const bool plainRow = handleRow >= 0 && handleRow < rowCount;
    if (! expressionHandle && ! plainRow)
        return {};

    if (sourceIndex < 1)
    {
        // Without a source the drop only retargets the handle's own row; an expression
        // handle stands for four rows, not one, so it has nothing to retarget.
        if (! plainRow)
            return {};
        return { Write::Kind::destinationOnly, handleRow, 0, destination };
    }

    if (! expressionHandle)
        return { Write::Kind::wholeRow, handleRow, sourceIndex, destination };

    // 52 is the distance from handle 100 to row 48: handle 104 gives rows 52..55, and 128 gives
    // 76..79. The check below requires all four rows to exist.
    const int first = handleRow - 52;
    if (first < 0 || first + 3 >= rowCount)
        return {};

    // Only the first of the four rows is compared, so the same destination in one of the other
    // three does not stop the drop.
    if (const auto* firstRow = matrix.getRow (first); firstRow != nullptr && firstRow->destinationIndex == destination)
        return {};

    // The handle's own rows are tried before the shared ones. With handle 104, row 52 taken and 53
    // free, the write goes to row 53.
    int target = matrix.findFreeRow (first, first + 3);
    if (target < 0)
        target = matrix.findFreeRow (firstFreeRow, lastFreeRow);
    if (target < 0)
        return {};

    return { Write::Kind::wholeRow, target, sourceIndex, destination };
}

// The indices are used unchecked, so write should come from decide, with a source number from
// sourceIndexFor. A destinationOnly write ignores the source field.
bool apply (const Write& write, calvet::ModulationMatrixState& matrix)
{
    const auto& destinations = matrix.getDestinationNames();
    const auto& sources = matrix.getSourceNames();

    switch (write.kind)
    {
        case Write::Kind::destinationOnly:
            matrix.setRowDestination (write.row, write.destination, destinations[write.destination]);
            return true;
        case Write::Kind::wholeRow:
            matrix.setRow (write.row, write.source, write.destination, sources[write.source], destinations[write.destination]);
            return true;
        case Write::Kind::nothing:
            break;
    }
    return false;
}
} // namespace ModulationAssignment

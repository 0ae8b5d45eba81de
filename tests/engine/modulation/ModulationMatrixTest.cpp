/*
 * Checks the router that scales source signals by each row's amount and sums them into one buffer
 * per destination. RouterFixture joins a matrix state, a router built on it and constant sources;
 * the tests edit rows through the state, call an apply operation and read the buffers back. Edits
 * reach the router at once, whereas loaded XML takes effect only after rebuildRoutes. Spans are
 * passed as end first, then start, and samples outside them are left alone.
 */
#include <gtest/gtest.h>
#include "engine/modulation/ModulationMatrix.h"
#include "engine/modulation/ModulationNames.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"

namespace ModulationMatrixTests
{

using calvet::ModulationMatrix;
using calvet::ModulationMatrixState;

namespace
{
/** A matrix state, a router and 21 constant source signals (source s carries value s / 100
    unless set otherwise). */
struct RouterFixture
{
    RouterFixture()
        : state (calvet::createModulationSourceNameList(), calvet::createModulationDestinationNameList()),
          router (state)
    {
        for (int s = 0; s < 21; ++s)
        {
            // The table keeps raw pointers into these vectors. Refilling one with no more than
            // bufferSize values keeps its storage, so tests can change a signal without calling
            // setSourceBuffers again.
            sources[s].assign (ModulationMatrix::bufferSize, (float) s / 100.0f);
            table[s] = sources[s].data();
        }
        router.setSourceBuffers (table);
    }

    void route (int row, int source, int destination, float amount = 1.0f)
    {
        // Index and name have to agree: the name "---" together with a destination would leave the
        // row's old indices in place.
        state.setRow (row, source, destination, state.getSourceNames()[source], state.getDestinationNames()[destination]);
        state.getRow (row)->setAmount (amount);
    }

    float at (int destination, int sample) const
    {
        auto* buffer = router.getDestinationBuffer (destination);
        // -999 lies far from any sum used here, so a missing buffer cannot be mistaken for a
        // silent one that holds 0.
        return buffer == nullptr ? -999.0f : buffer[sample];
    }

    // Must stay declared before router, which is built from it: members are destroyed in reverse
    // order, so the state outlives the router.
    ModulationMatrixState state;
    ModulationMatrix router;
    std::vector<float> sources[21];
    const float* table[21] {};
};

}

TEST (AllocationCounter, SeesNewAndMalloc)
{
    vardextest::AllocationCounter counter;
    auto* object = new int (3);
    // The empty assembly statement takes the pointer and claims to touch memory, so the optimiser
    // may not remove the new and delete pair.
    asm volatile ("" : : "g" (object) : "memory");
    delete object;
    // Calling through a volatile pointer hides from the compiler that this is malloc, which it
    // could otherwise drop together with the free.
    void* (*volatile allocate) (size_t) = std::malloc;
    void* memory = allocate (64);
    asm volatile ("" : : "g" (memory) : "memory");
    std::free (memory);
    // One new and one malloc; the two releases add nothing. Without this check, a count of 0 in
    // the rendering test could just mean a counter that sees nothing.
    EXPECT_EQ (counter.count(), 2);
}

TEST (ModulationMatrix, RowsWithTheSameDestinationAddUp)
{
    RouterFixture f;
    f.sources[6].assign (4096, 0.5f);
    f.sources[7].assign (4096, 0.25f);
    f.route (0, 6, 23, 1.0f);
    f.route (1, 7, 23, -2.0f);
    f.route (2, 18, 5, 0.5f);

    f.router.clearDestinations (4096, 0);
    f.router.applyVoiceRoutes (512, 0);
    // 0.5 x 1 + 0.25 x -2 = 0, and these values are exact in binary, so plain equality holds.
    // Destination 5 gets 0.18 x 0.5 = 0.09.
    EXPECT_EQ (f.at (23, 0), 0.0f);
    EXPECT_EQ (f.at (23, 511), 0.0f);
    EXPECT_FLOAT_EQ (f.at (5, 100), 0.09f);
    EXPECT_EQ (f.at (5, 512), 0.0f) << "outside the span nothing is written";

    // The amount is read while rendering; the published value is the span's first sample.
    f.state.getRow (1)->setAmount (1.0f);
    f.router.clearDestinations (1024, 512);
    f.router.applyVoiceRoutes (1024, 512);
    // 0.5 x 1 + 0.25 x 1 = 0.75; sample 700 lies within the span from 512 up to 1024.
    EXPECT_FLOAT_EQ (f.at (23, 700), 0.75f);
    EXPECT_FLOAT_EQ (f.state.getCurrentValue (23), 0.75f);

    f.router.clearDestinations (1024, 512);
    EXPECT_EQ (f.at (23, 700), 0.0f);
    // Clearing resets the published value along with the buffer, so a reader does not go on
    // showing the last sum.
    EXPECT_EQ (f.state.getCurrentValue (23), 0.0f);
}

TEST (ModulationMatrix, BuffersFollowTheRows)
{
    RouterFixture f;

    // A row needs both ends to be routed.
    f.state.setRowSource (0, 3, "Mod Env 1");
    f.state.setRowDestination (1, 23, "Filter 1 Cutoff");
    EXPECT_EQ (f.router.getNumRoutedRows(), 0);
    EXPECT_FALSE (f.router.hasDestinationBuffer (23));
    // Row 1 gives up destination 23, so the buffer checks below depend on rows 2 and 3 alone.
    f.state.setRowDestination (1, 0, "---");

    f.route (2, 3, 23);
    f.route (3, 4, 23);
    EXPECT_EQ (f.router.getNumRoutedRows(), 2);
    EXPECT_TRUE (f.router.hasDestinationBuffer (23));

    // Moving one row keeps the buffer that another row still needs.
    f.state.setRowDestination (2, 24, "Filter 1 Res");
    EXPECT_TRUE (f.router.hasDestinationBuffer (23));
    EXPECT_TRUE (f.router.hasDestinationBuffer (24));

    // A disabled row still targeting a destination keeps its buffer.
    f.state.setRowEnabled (3, false);
    f.state.setRowDestination (2, 25, "Filter 1 Keytrack");
    // Row 2 was the last row on 24, so that buffer goes. Row 3 still targets 23 and keeps it,
    // though disabled.
    EXPECT_FALSE (f.router.hasDestinationBuffer (24));
    EXPECT_TRUE (f.router.hasDestinationBuffer (23));

    f.state.setRow (3, 0, 0, "---", "---");
    EXPECT_FALSE (f.router.hasDestinationBuffer (23));
    EXPECT_EQ (f.router.getNumRoutedRows(), 1);
    EXPECT_TRUE (f.router.isDestinationUsed (25));
    EXPECT_FALSE (f.router.isDestinationUsed (23));
    // Plenty of rows have destination 0, but it stands for none and must not count as used.
    EXPECT_FALSE (f.router.isDestinationUsed (0));
}

TEST (ModulationMatrix, DisablingARowSilencesItsDestinationAtOnce)
{
    RouterFixture f;
    f.route (5, 10, 7);
    f.router.applyVoiceRoutes (4096, 0);
    EXPECT_FLOAT_EQ (f.at (7, 4095), 0.1f);

    f.state.setRowEnabled (5, false);
    // No apply or clear call came in between: disabling the row zeroes the buffer itself, or the
    // last render's 0.1 would linger.
    EXPECT_EQ (f.at (7, 4095), 0.0f);
    // The route stays and is merely skipped, so enabling the row again needs no rebuild.
    EXPECT_EQ (f.router.getNumRoutedRows(), 1);

    f.router.applyVoiceRoutes (4096, 0);
    EXPECT_EQ (f.at (7, 10), 0.0f) << "a disabled row is skipped";

    f.state.setRowEnabled (5, true);
    f.router.applyVoiceRoutes (4096, 0);
    EXPECT_FLOAT_EQ (f.at (7, 10), 0.1f);
}

TEST (ModulationMatrix, EachOperationSumsItsOwnDestinations)
{
    struct Case { int destination; bool voice, global, perSample; };
    // The cases sit at the borders: 50 is still summed per voice, 51 to 58 per sample, and the
    // global sums start at 59. Two break the pattern: 60 belongs to the voice sum alone, and 61 to
    // both the voice and the global one.
    const Case cases[] = {
        { 1, true, false, false },   { 50, true, false, false },
        { 51, false, false, true },  { 58, false, false, true },
        { 59, false, true, false },  { 60, true, false, false },
        { 61, true, true, false },   { 62, false, true, false },
        { 125, false, true, false },
    };

    for (const auto& c : cases)
    {
        RouterFixture f;
        f.route (0, 20, c.destination, 1.0f);  // 0.2 everywhere

        f.router.applyVoiceRoutes (64, 0);
        EXPECT_FLOAT_EQ (f.at (c.destination, 0), c.voice ? 0.2f : 0.0f) << "voice " << c.destination;

        // Both clears run before the next operation, so a sum left by one is not credited to
        // another.
        f.router.clearDestinations (64, 0);
        f.router.clearGlobalDestinations (64, 0);
        f.router.applyGlobalRoutes (64, 0);
        EXPECT_FLOAT_EQ (f.at (c.destination, 0), c.global ? 0.2f : 0.0f) << "global " << c.destination;

        f.router.clearDestinations (64, 0);
        f.router.clearGlobalDestinations (64, 0);
        f.router.applyRoutesAtSample (3);
        EXPECT_FLOAT_EQ (f.at (c.destination, 3), c.perSample ? 0.2f : 0.0f) << "sample " << c.destination;
        EXPECT_EQ (f.at (c.destination, 4), 0.0f);
        EXPECT_FLOAT_EQ (f.state.getCurrentValue (c.destination), c.perSample ? 0.2f : 0.0f);

        // Matters for the per-sample cases, where sample 3 still holds 0.2; in the others it is 0
        // already.
        f.router.clearLfoDestinations (64, 0);
        EXPECT_EQ (f.at (c.destination, 3), 0.0f) << c.destination;
    }
}

TEST (ModulationMatrix, LoadsReachTheRoutesOnlyThroughARebuild)
{
    RouterFixture f;
    f.route (0, 6, 23);

    auto xml = std::make_unique<juce::XmlElement> ("Matrix");
    xml->setAttribute ("Row0dest", 0);
    xml->setAttribute ("Row1source", 7);
    xml->setAttribute ("Row1dest", 30);
    xml->setAttribute ("Row1enabled", 1);
    xml->setAttribute ("Row2source", 44);   // out of range: loads as none
    xml->setAttribute ("Row2dest", 31);
    xml->setAttribute ("Row2enabled", 1);
    xml->setAttribute ("Row3source", 7);
    xml->setAttribute ("Row3dest", 700);    // out of range: loads as none
    xml->setAttribute ("Row3enabled", 1);
    f.state.loadFromXml (xml.get());

    // The load emptied row 0's destination and filled row 1, yet the router still has the old
    // route from row 0 to 23.
    EXPECT_EQ (f.router.getNumRoutedRows(), 1);
    EXPECT_TRUE (f.router.hasDestinationBuffer (23));
    EXPECT_FALSE (f.router.hasDestinationBuffer (30));

    f.router.rebuildRoutes();
    // Row 1 is the one left: row 0 and row 3 have no destination, and row 2 has no source.
    EXPECT_EQ (f.router.getNumRoutedRows(), 1);
    EXPECT_FALSE (f.router.hasDestinationBuffer (23));
    EXPECT_TRUE (f.router.hasDestinationBuffer (30));
    EXPECT_FALSE (f.router.hasDestinationBuffer (31));

    f.router.applyVoiceRoutes (4096, 0);
    EXPECT_FLOAT_EQ (f.at (30, 4095), 0.07f);
}

TEST (ModulationMatrix, RebuildLeavesAnOuterSuspensionInPlace)
{
    // Declared before the fixture, whose state is given its address, so it is destroyed after it.
    vardextest::StubProcessor processor;
    RouterFixture f;
    f.state.setProcessor (&processor);
    f.route (0, 6, 23);

    f.router.rebuildRoutes();
    EXPECT_FALSE (processor.isSuspended());

    processor.holdProcessing();
    // A rebuild has to restore the suspension it found. Simply resuming at its end would let audio
    // run while the outer holder is still working.
    f.router.rebuildRoutes();
    EXPECT_TRUE (processor.isSuspended()) << "a rebuild inside a polyphony change or a load must not resume processing";
    processor.releaseProcessing();
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_EQ (f.router.getNumRoutedRows(), 1);
}

TEST (ModulationMatrix, LfoUseAndSpanLimits)
{
    RouterFixture f;
    EXPECT_FALSE (f.router.isAnyLfoUsed());
    f.route (0, 9, 5);
    EXPECT_TRUE (f.router.isAnyLfoUsed());
    f.state.setRowEnabled (0, false);
    // Only enabled rows count as using an LFO, even though the disabled one keeps its route.
    EXPECT_FALSE (f.router.isAnyLfoUsed());
    f.state.setRowEnabled (0, true);

    // Spans outside the buffers are cut to them; no source table means nothing is summed.
    f.router.applyVoiceRoutes (9000, -50);
    // The span is cut to 0 up to 4096, so the last sample carries source 9's value of 0.09.
    EXPECT_FLOAT_EQ (f.at (5, 4095), 0.09f);
    // 4096 and -1 lie just outside the buffer; both calls have to return without writing.
    f.router.applyRoutesAtSample (4096);
    f.router.applyRoutesAtSample (-1);

    f.router.clearDestinations (4096, 0);
    f.router.setSourceBuffers (nullptr);
    f.router.applyVoiceRoutes (4096, 0);
    EXPECT_EQ (f.at (5, 0), 0.0f);
}

TEST (ModulationMatrix, RenderingAllocatesNothing)
{
    RouterFixture f;
    // Since 7 and 125 share no factor, the 80 rows get 80 different destinations, which take in
    // voice, per-sample and global ones.
    for (int row = 0; row < 80; ++row)
        f.route (row, 1 + row % 20, 1 + (row * 7) % 125, 0.5f);

    // Created after the rows are set up, so that only the render calls are counted.
    vardextest::AllocationCounter counter;
    for (int span = 0; span < 8; ++span)
    {
        f.router.clearDestinations ((span + 1) * 512, span * 512);
        f.router.clearGlobalDestinations ((span + 1) * 512, span * 512);
        f.router.clearLfoDestinations ((span + 1) * 512, span * 512);
        for (int i = span * 512; i < (span + 1) * 512; ++i)
            f.router.applyRoutesAtSample (i);
        f.router.applyVoiceRoutes ((span + 1) * 512, span * 512);
        f.router.applyGlobalRoutes ((span + 1) * 512, span * 512);
    }
    EXPECT_EQ (counter.count(), 0);
}

} // namespace ModulationMatrixTests

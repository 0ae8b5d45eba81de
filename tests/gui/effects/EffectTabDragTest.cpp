#include "gui/effects/EffectTabDrag.h"
#include "effects/EffectRackOrder.h"
#include <gtest/gtest.h>
#include <future>
#include <random>

namespace EffectTabDragTests
{

TEST (EffectTabDrag, RowsAreClampedToTheList)
{
    struct Case { int y; int expected; };
    // Rows are 50 px; the list starts at y = 50 (row 0) and ends at 500 (row 8).
    const Case cases[] = {
        { -80, 0 }, { 0, 0 }, { 49, 0 }, { 50, 0 }, { 99, 0 }, { 100, 1 },
        { 449, 7 }, { 450, 8 }, { 499, 8 }, { 500, 8 }, { 2000, 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EffectTabDrag::rowAt (c.y, 50, 9), c.expected) << "y " << c.y;

    // A tab belongs to the row its centre is in.
    EXPECT_EQ (EffectTabDrag::rowForTabTop (74, 50, 9), 0);
    EXPECT_EQ (EffectTabDrag::rowForTabTop (75, 50, 9), 1);
    EXPECT_EQ (EffectTabDrag::rowForTabTop (-300, 50, 9), 0);
    EXPECT_EQ (EffectTabDrag::rowForTabTop (900, 50, 9), 8);
    // A page not laid out yet has no rows to speak of.
    EXPECT_EQ (EffectTabDrag::rowAt (30, 0, 9), 0);
}

TEST (EffectTabDrag, AnyDragKeepsAPermutationOfTheNine)
{
    std::mt19937 random (7);
    std::uniform_int_distribution<int> position (-5, 14);
    juce::Array<int> order { 0, 1, 2, 3, 4, 5, 6, 7, 8 };

    for (int step = 0; step < 2000; ++step)
    {
        order = EffectTabDrag::moved (order, position (random), position (random));
        auto sorted = order;
        sorted.sort();
        ASSERT_EQ (sorted, (juce::Array<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 })) << "step " << step;
    }

    EXPECT_EQ (EffectTabDrag::moved ({ 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 0, 8), (juce::Array<int> { 1, 2, 3, 4, 5, 6, 7, 8, 0 }));
    EXPECT_EQ (EffectTabDrag::moved ({ 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 6, 2), (juce::Array<int> { 0, 1, 6, 2, 3, 4, 5, 7, 8 }));
}

// The audio thread takes the order's lock every block: a listener that re-lays tabs
// must run with the lock free, whichever change told it.
TEST (EffectTabDrag, OrderListenersRunWithTheOrdersLockReleased)
{
    calvet::EffectRackOrder order ("efRa");

    struct Probe : calvet::EffectRackOrder::Listener
    {
        explicit Probe (calvet::EffectRackOrder& o) : order (o) {}
        void effectRackOrderChanged() override
        {
            // Another thread reads an entry, as the audio thread does.
            auto reader = std::async (std::launch::async, [this] { return order.getIndex (0); });
            const bool readWhileNotified = reader.wait_for (std::chrono::seconds (2)) == std::future_status::ready;
            lockFree.add (readWhileNotified);
            reader.wait();
        }
        calvet::EffectRackOrder& order;
        juce::Array<bool> lockFree;
    } probe (order);

    order.addListener (&probe);
    order.move (0, 8);
    order.setFromString ("8,7,6,5,4,3,2,1,0");
    order.removeListener (&probe);

    EXPECT_EQ (probe.lockFree, (juce::Array<bool> { true, true }));
}

} // namespace EffectTabDragTests

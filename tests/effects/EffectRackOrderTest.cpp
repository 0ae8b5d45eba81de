/*
 * Pins down how the list of effect positions is created, read from text, written back, reordered
 * and watched. The tests compare the whole list after a change and count listener calls. Odd text
 * or indexes yield a defined list rather than an error.
 */
#include "effects/EffectRackOrder.h"
#include <gtest/gtest.h>
#include <vector>

namespace EffectRackOrderTests
{

using calvet::EffectRackOrder;

namespace
{
std::vector<int> entries (const EffectRackOrder& order)
{
    std::vector<int> out;
    for (int p = 0; p < order.size(); ++p)
        out.push_back (order.getIndex (p));
    return out;
}

struct CountingListener : EffectRackOrder::Listener
{
    int calls = 0;
    void effectRackOrderChanged() override { ++calls; }
};

struct SetFromStringCase
{
    const char* text;
    std::vector<int> expected;
};
} // namespace

TEST (EffectRackOrder, NewOrderRunsEveryEffectInCreationOrder)
{
    EffectRackOrder order ("efRa");
    EXPECT_EQ (entries (order), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (order.toString(), "0,1,2,3,4,5,6,7,8");
    EXPECT_EQ (order.getId(), "efRa");
}

TEST (EffectRackOrder, SetFromStringReadsSavedTextAndRestoresMissingEntries)
{
    // A missing position takes its own index, not the absent effect: "8,7" fills positions 2 to 8
    // with 2 to 8, so 7 and 8 appear twice. An empty or unreadable item reads as 0, negative
    // numbers are kept, and extra items lengthen the list.
    const SetFromStringCase cases[] = {
        { "8,7", { 8, 7, 2, 3, 4, 5, 6, 7, 8 } },
        { "", { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "1,0,2,3,4,5,6,8,7", { 1, 0, 2, 3, 4, 5, 6, 8, 7 } },
        { "x, 3,-2,5abc", { 0, 3, -2, 5, 4, 5, 6, 7, 8 } },
        { "0,1,2,3,4,5,6,7,8,4", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 4 } },
        { ",,", { 0, 0, 0, 3, 4, 5, 6, 7, 8 } },
    };

    for (const auto& c : cases)
    {
        EffectRackOrder order ("efRa");
        order.setFromString ("5,4,3,2,1,0,8,7,6"); // not the default, so resets show
        order.setFromString (c.text);
        EXPECT_EQ (entries (order), c.expected) << "text '" << c.text << "'";
    }
}

TEST (EffectRackOrder, SavedTextRoundTrips)
{
    EffectRackOrder a ("efRa2"), b ("efRa2");
    a.move (2, 6);
    b.setFromString (a.toString());
    EXPECT_EQ (entries (a), entries (b));
}

TEST (EffectRackOrder, MoveFollowsArraySemanticsAndAlwaysNotifies)
{
    EffectRackOrder order ("efRa");
    CountingListener listener;
    order.addListener (&listener);
    // Adding a listener twice registers it once, as the single call after the first move shows.
    order.addListener (&listener);

    order.move (0, 8);
    EXPECT_EQ (entries (order), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 0 }));
    EXPECT_EQ (listener.calls, 1);

    // A source index out of range moves nothing but still notifies.
    order.move (9, 0);
    EXPECT_EQ (entries (order), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 0 }));
    EXPECT_EQ (listener.calls, 2);

    // A target out of range means the end, where this entry already is. This is the third
    // notification and the reset below the fourth.
    order.move (8, -1);
    EXPECT_EQ (entries (order), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 0 }));

    order.setFromString ("");
    EXPECT_EQ (listener.calls, 4);

    order.removeListener (&listener);
    order.move (0, 1);
    EXPECT_EQ (listener.calls, 4);
}

TEST (EffectRackOrder, ListenerMayRemoveItselfWhileNotified)
{
    struct SelfRemover : EffectRackOrder::Listener
    {
        EffectRackOrder* order = nullptr;
        int calls = 0;
        // The list of listeners shrinks while it is being notified; the other listener must still
        // get both calls.
        void effectRackOrderChanged() override { ++calls; order->removeListener (this); }
    };

    EffectRackOrder order ("efRa");
    CountingListener first;
    SelfRemover second;
    second.order = &order;
    order.addListener (&first);
    order.addListener (&second);

    order.move (1, 2);
    order.move (1, 2);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (first.calls, 2);
}

} // namespace EffectRackOrderTests

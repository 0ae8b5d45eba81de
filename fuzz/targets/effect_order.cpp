// An effect rack's saved processing order ("3,0,1,...").
#include "fuzz/support/FuzzSupport.h"
#include "effects/EffectRackOrder.h"

using calvet::EffectRackOrder;

VARDEX_FUZZ_TARGET (effect_order)
{
    vardexfuzz::initialiseOnce();
    EffectRackOrder order ("efRa");
    order.setFromString (vardexfuzz::asText (data, size));

    const int n = order.size();
    FUZZ_CHECK (n >= EffectRackOrder::defaultSize);
    // Reads at and around the ends never leave the array.
    for (int p = -1; p <= n; ++p)
        (void) order.getIndex (p);

    // The saved text reads back as the same order.
    const auto saved = order.toString();
    EffectRackOrder reloaded ("efRa");
    reloaded.setFromString (saved);
    FUZZ_CHECK (reloaded.toString() == saved);

    // A move never loses or duplicates an entry.
    if (n > 1)
    {
        juce::Array<int> before, after;
        for (int p = 0; p < n; ++p)
            before.add (order.getIndex (p));
        order.move ((int) (size % (size_t) n), (int) ((size / 3) % (size_t) (n + 1)));
        for (int p = 0; p < order.size(); ++p)
            after.add (order.getIndex (p));
        before.sort();
        after.sort();
        FUZZ_CHECK (before == after);
    }
}

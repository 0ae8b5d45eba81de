/*
 * Keeps one effect index per rack position, starting as 0 to 8 in sequence, and converts the list
 * to and from comma-separated text. The array's own lock guards the entries. Both ways of changing
 * the order release that lock before they call the listeners, so a slow listener does not hold up
 * a thread reading an entry.
 */
#include "effects/EffectRackOrder.h"

namespace calvet
{

EffectRackOrder::EffectRackOrder (const juce::String& rackId)
    : id (rackId), indices (std::make_unique<juce::Array<int, juce::CriticalSection>>())
{
    for (int i = 0; i < defaultSize; ++i)
        indices->add (i);
}

void EffectRackOrder::setFromString (const juce::String& text)
{
    juce::StringArray tokens;
    if (text.isNotEmpty())
        tokens.addTokens (text, ",", "");

    {
        // Held over both loops, so a single getIndex call falls before or after the whole load.
        // The array's own calls take this lock again, which works because JUCE's CriticalSection
        // is re-entrant.
        const juce::ScopedLock sl (indices->getLock());
        const int previousSize = indices->size();

        for (int k = 0; k < tokens.size(); ++k)
        {
            // Leading integer with atoi's rules: juce's getIntValue skips white space,
            // takes a sign and stops at the first non-digit, giving 0 without digits.
            const int value = tokens[k].getIntValue();
            if (k < indices->size())
                indices->set (k, value);
            else
                indices->add (value);
        }

        // With nine entries, the text "3,1" sets positions 0 and 1 and returns positions 2 to 8 to
        // their own numbers. Empty text has no tokens and resets every position.
        for (int p = tokens.size(); p < previousSize; ++p)
            indices->set (p, p);
    }

    notifyListeners();
}

juce::String EffectRackOrder::toString() const
{
    juce::StringArray parts;
    const int n = size();
    for (int p = 0; p < n; ++p)
        parts.add (juce::String (getIndex (p)));
    return parts.joinIntoString (",");
}

int EffectRackOrder::getIndex (int position) const
{
    const juce::ScopedLock sl (indices->getLock());
    // JUCE's array gives 0 for a position out of range.
    return (*indices)[position];
}

int EffectRackOrder::size() const
{
    const juce::ScopedLock sl (indices->getLock());
    return indices->size();
}

void EffectRackOrder::move (int from, int to)
{
    {
        const juce::ScopedLock sl (indices->getLock());
        // From 0,1,2,3, moving 0 to 2 gives 1,2,0,3.
        indices->move (from, to);
    }
    notifyListeners();
}

void EffectRackOrder::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void EffectRackOrder::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void EffectRackOrder::notifyListeners()
{
    // Last registered first; a listener may remove itself during the call.
    for (int i = listeners.size(); --i >= 0;)
    {
        // Callbacks may have removed several listeners, leaving the list shorter than i.
        if (i >= listeners.size())
            continue;
        if (auto* l = listeners[i])
            l->effectRackOrderChanged();
    }
}

} // namespace calvet

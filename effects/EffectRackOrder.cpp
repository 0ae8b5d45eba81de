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
    // A saved order comes from a state or a shared preset: only a permutation of every
    // effect is used. Anything else (missing, repeated or unknown entries) would run an
    // effect twice or index outside the rack, so it gives the default order.
    std::vector<int> parsed;
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    bool valid = tokens.size() == defaultSize;
    std::vector<bool> seen ((size_t) defaultSize, false);
    for (int k = 0; valid && k < tokens.size(); ++k)
    {
        const auto token = tokens[k].trim();
        const int value = token.getIntValue();
        valid = token.isNotEmpty() && token.containsOnly ("0123456789")
                && juce::isPositiveAndBelow (value, defaultSize) && ! seen[(size_t) value];
        if (valid)
        {
            seen[(size_t) value] = true;
            parsed.push_back (value);
        }
    }

    if (! valid)
    {
        parsed.clear();
        for (int i = 0; i < defaultSize; ++i)
            parsed.push_back (i);
    }

    {
        const juce::ScopedLock sl (indices->getLock());
        indices->clearQuick();
        for (int value : parsed)
            indices->add (value);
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
        if (i >= listeners.size())
            continue;
        if (auto* l = listeners[i])
            l->effectRackOrderChanged();
    }
}

} // namespace calvet

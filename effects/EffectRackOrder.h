#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace calvet
{

/** The order in which an effect rack runs its effects: position p holds the index of
    the effect that runs p-th. It lives in the plug-in state under the rack's ID, is
    saved as the entries joined by ",", reordered by the rack panel and read by the
    audio thread one entry at a time. Every read and write takes the array's own lock,
    which is only ever held for a single entry or a single move. */
class EffectRackOrder
{
public:
    static constexpr int defaultSize = 9;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void effectRackOrderChanged() = 0;
    };

    explicit EffectRackOrder (const juce::String& rackId);

    const juce::String& getId() const noexcept { return id; }

    /** Reads entries from a comma-separated text (as saved). Missing trailing entries
        go back to their own position numbers; non-numeric entries read as 0. */
    void setFromString (const juce::String& text);
    juce::String toString() const;

    int getIndex (int position) const;
    int size() const;

    /** Takes the entry at 'from' out and re-inserts it at 'to' (out of range: last). */
    void move (int from, int to);

    void addListener (Listener*);
    void removeListener (Listener*);

private:
    void notifyListeners();

    juce::String id;
    juce::Array<Listener*> listeners;
    std::unique_ptr<juce::Array<int, juce::CriticalSection>> indices;

    JUCE_DECLARE_NON_COPYABLE (EffectRackOrder)
};

} // namespace calvet

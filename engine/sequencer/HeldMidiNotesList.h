#pragma once

#include <juce_core/juce_core.h>
#include <array>

/** The keys a player holds, in the order they were pressed or in ascending order.
    Fixed capacity (one entry per MIDI note number and a few repeats), so adding and
    removing on the audio thread never allocates; a key beyond the capacity is ignored. */
class HeldMidiNotesList
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** The number of held keys changed (called on the thread that changed it). */
        virtual void heldNotesChanged (int numHeld) = 0;
    };

    static constexpr int capacity = 256;

    void setListener (Listener* newListener) noexcept { listener = newListener; }

    /** Appends the key, or inserts it in ascending order when sorted is set. */
    void add (int note, bool sorted) noexcept;
    /** Removes the first occurrence of the key; false when it was not held. */
    bool removeFirst (int note) noexcept;
    void clear() noexcept;

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int operator[] (int index) const noexcept { return juce::isPositiveAndBelow (index, count) ? notes[(size_t) index] : 0; }

private:
    void changed() noexcept
    {
        if (listener != nullptr)
            listener->heldNotesChanged (count);
    }

    std::array<int, capacity> notes {};
    int count = 0;
    Listener* listener = nullptr;
};

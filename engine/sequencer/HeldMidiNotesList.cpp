/*
 * Keeps the held keys packed in the first count slots of a fixed array and calls the listener
 * after each add or removal that took effect and after every clear.
 */
#include "engine/sequencer/HeldMidiNotesList.h"

void HeldMidiNotesList::add (int note, bool sorted) noexcept
{
    if (count >= capacity)
        return;

    int index = count;
    // Equal keys stay in press order: 64 added to 60, 64, 67 goes in at index 2.
    if (sorted)
        while (index > 0 && notes[(size_t) index - 1] > note)
            --index;

    for (int i = count; i > index; --i)
        notes[(size_t) i] = notes[(size_t) i - 1];

    notes[(size_t) index] = note;
    ++count;
    changed();
}

bool HeldMidiNotesList::removeFirst (int note) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if (notes[(size_t) i] == note)
        {
            for (int j = i; j < count - 1; ++j)
                notes[(size_t) j] = notes[(size_t) j + 1];
            --count;
            changed();
            return true;
        }
    }
    return false;
}

void HeldMidiNotesList::clear() noexcept
{
    count = 0;
    changed();
}

#include "engine/synth/QuixMPEInstrument.h"

namespace calvet
{

QuixMPEInstrument::QuixMPEInstrument() = default;

void QuixMPEInstrument::appendHeldNote (int key) noexcept
{
    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[(size_t) i] == key)
            return;

    if (numHeldNotes < maxHeldNotes)
        heldNotes[(size_t) numHeldNotes++] = key;
}

void QuixMPEInstrument::removeHeldNote (int key) noexcept
{
    int kept = 0;
    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[(size_t) i] != key)
            heldNotes[(size_t) kept++] = heldNotes[(size_t) i];
    numHeldNotes = kept;
}

void QuixMPEInstrument::resetNoteBookkeeping() noexcept
{
    numHeldNotes = 0;
    heldKeyCount = 0;
    keysDown = false;
}

void QuixMPEInstrument::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    appendHeldNote (midiNoteNumber);
    currentNote = midiNoteNumber;

    if (monoMode)
    {
        lastVelocity = velocity;

        // One voice plays the newest key: release the key that sounded before it.
        if (numHeldNotes >= 2)
            juce::MPEInstrument::noteOff (midiChannel, heldNotes[(size_t) numHeldNotes - 2], velocity);
    }

    previousNote = lastStartedNote != 0 ? lastStartedNote : midiNoteNumber;
    lastStartedNote = monoMode ? midiNoteNumber : heldNotes[0];

    heldKeyCount = numHeldNotes;
    if (noteListener != nullptr)
        noteListener->noteOn (heldKeyCount);

    juce::MPEInstrument::noteOn (midiChannel, midiNoteNumber, velocity);
    keysDown = true;
}

void QuixMPEInstrument::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    if (monoMode)
    {
        juce::MPEInstrument::noteOff (midiChannel, midiNoteNumber, velocity);
        removeHeldNote (midiNoteNumber);

        if (numHeldNotes > 0)
        {
            const int last = heldNotes[(size_t) numHeldNotes - 1];

            // Return to the newest key still held, unless it is already sounding.
            if (last != midiNoteNumber && last != lastStartedNote)
            {
                currentNote = last;
                juce::MPEInstrument::noteOn (midiChannel, last, lastVelocity);
            }
        }

        heldKeyCount = numHeldNotes;
        if (numHeldNotes == 0)
            keysDown = false;
    }
    else
    {
        removeHeldNote (midiNoteNumber);
        if (numHeldNotes == 0)
            keysDown = false;

        juce::MPEInstrument::noteOff (midiChannel, midiNoteNumber, velocity);
        heldKeyCount = numHeldNotes;
    }

    if (noteListener != nullptr)
        noteListener->noteOff (heldKeyCount);
}

} // namespace calvet

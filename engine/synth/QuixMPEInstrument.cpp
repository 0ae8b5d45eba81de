#include "engine/synth/QuixMPEInstrument.h"

namespace
{
// JUCE's instrument keeps its notes in a private juce::Array, which gives storage back on
// every removal that leaves it less than half full and asks for it again on the next note:
// heap traffic on the audio thread at nearly every note-on and note-off. The list is reached
// here through explicit instantiations (which may name private members) so that the
// instrument can keep its storage; see KeepNoteStorage.
using NoteList = juce::Array<juce::MPENote>;
using NoteStorage = juce::ArrayBase<juce::MPENote, juce::DummyCriticalSection>;

struct NotesTag { using Type = NoteList juce::MPEInstrument::*; friend Type member (NotesTag); };
struct StorageTag { using Type = NoteStorage NoteList::*; friend Type member (StorageTag); };

template <typename Tag, typename Tag::Type pointer>
struct MemberOf
{
    friend typename Tag::Type member (Tag) { return pointer; }
};

template struct MemberOf<NotesTag, &juce::MPEInstrument::notes>;
template struct MemberOf<StorageTag, &NoteList::values>;

NoteList& notesOf (juce::MPEInstrument& instrument) { return instrument.*member (NotesTag {}); }
NoteStorage& storageOf (juce::MPEInstrument& instrument) { return notesOf (instrument).*member (StorageTag {}); }
} // namespace

namespace calvet
{

/** While it lives (under the instrument's lock), the note list is filled with placeholder
    notes up to two places below its capacity, so the removals JUCE's instrument makes never
    leave it less than half full (it then keeps its storage) and its additions still fit;
    the placeholders are taken out again at the end without giving storage back. A
    placeholder is a default note on channel 0, which no lookup matches (channels are
    1..16). With more notes than the capacity the list grows as JUCE's would. */
class QuixMPEInstrument::KeepNoteStorage
{
public:
    explicit KeepNoteStorage (QuixMPEInstrument& i) : owner (i), sl (i.lock)
    {
        if (owner.keepStorageDepth++ > 0)
            return;
        auto& storage = storageOf (owner);
        while (storage.size() < storage.capacity() - 2)
            storage.add (juce::MPENote());
    }

    ~KeepNoteStorage()
    {
        if (--owner.keepStorageDepth > 0)
            return;
        auto& storage = storageOf (owner);
        int kept = 0;
        for (int i = 0; i < storage.size(); ++i)
            if (storage[i].midiChannel != 0)
                storage[kept++] = storage[i];
        storage.removeElements (kept, storage.size() - kept);
    }

private:
    QuixMPEInstrument& owner;
    const juce::ScopedLock sl;
};

QuixMPEInstrument::QuixMPEInstrument()
{
    reserveNoteStorage();
    addListener (&layoutWatcher);
}

QuixMPEInstrument::~QuixMPEInstrument()
{
    removeListener (&layoutWatcher);
}

void QuixMPEInstrument::reserveNoteStorage()
{
    const juce::ScopedLock sl (lock);
    notesOf (*this).ensureStorageAllocated (noteCapacity);
}

void QuixMPEInstrument::processNextMidiEvent (const juce::MidiMessage& message)
{
    // "Reset all controllers" and "all notes off" remove notes inside JUCE's handler.
    if (message.isController() && (message.isResetAllControllers() || message.isAllNotesOff()))
    {
        const KeepNoteStorage keep (*this);
        juce::MPEInstrument::processNextMidiEvent (message);
        return;
    }
    juce::MPEInstrument::processNextMidiEvent (message);
}

void QuixMPEInstrument::sustainPedal (int midiChannel, bool isDown)
{
    const KeepNoteStorage keep (*this);
    juce::MPEInstrument::sustainPedal (midiChannel, isDown);
}

void QuixMPEInstrument::sostenutoPedal (int midiChannel, bool isDown)
{
    const KeepNoteStorage keep (*this);
    juce::MPEInstrument::sostenutoPedal (midiChannel, isDown);
}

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
    const KeepNoteStorage keep (*this);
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
    const KeepNoteStorage keep (*this);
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

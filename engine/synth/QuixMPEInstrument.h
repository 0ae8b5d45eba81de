#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

namespace calvet
{

/** Told by the instrument how many keys are held, before a voice starts and after a
    key is released. */
class NoteListener
{
public:
    virtual ~NoteListener() = default;
    virtual void noteOn (int heldKeyCount) = 0;
    virtual void noteOff (int heldKeyCount) = 0;
};

/** JUCE's MPE instrument with its own list of held keys: in mono mode a new key
    releases the previous one and releasing the newest key returns to the last one
    still held. Voices read keysDown, previousNote and heldKeyCount at note start. */
class QuixMPEInstrument : public juce::MPEInstrument
{
public:
    static constexpr int maxHeldNotes = 128;

    /** Notes JUCE's instrument can track without touching the heap. */
    static constexpr int noteCapacity = 256;

    QuixMPEInstrument();
    ~QuixMPEInstrument() override;

    void processNextMidiEvent (const juce::MidiMessage&) override;
    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void sustainPedal (int midiChannel, bool isDown) override;
    void sostenutoPedal (int midiChannel, bool isDown) override;

    /** Gives JUCE's note list its storage again after releaseAllNotes freed it (not on the
        audio thread: it allocates). The instrument does it itself after a zone-layout change. */
    void reserveNoteStorage();

    void setNoteListener (NoteListener* newListener) noexcept { noteListener = newListener; }

    /** Forgets every held key; used while the voices are rebuilt. */
    void resetNoteBookkeeping() noexcept;

    int getNumHeldNotes() const noexcept { return numHeldNotes; }
    int getHeldNote (int index) const noexcept { return heldNotes[(size_t) index]; }

    bool monoMode = true;
    bool keysDown = false;
    int previousNote = 0;
    double currentNote = 0.0;
    int lastStartedNote = 0;
    juce::MPEValue lastVelocity = juce::MPEValue::from14BitInt (8192);
    int heldKeyCount = 0;

private:
    class KeepNoteStorage;
    struct LayoutWatcher : juce::MPEInstrument::Listener
    {
        explicit LayoutWatcher (QuixMPEInstrument& o) : owner (o) {}
        void zoneLayoutChanged() override { owner.reserveNoteStorage(); }
        QuixMPEInstrument& owner;
    };

    void appendHeldNote (int key) noexcept;
    void removeHeldNote (int key) noexcept;

    // Keys are 0..127 and held without duplicates, so 128 places always suffice and
    // the audio thread never grows this list.
    std::array<int, maxHeldNotes> heldNotes {};
    int numHeldNotes = 0;
    NoteListener* noteListener = nullptr;
    int keepStorageDepth = 0;
    LayoutWatcher layoutWatcher { *this };
};

} // namespace calvet

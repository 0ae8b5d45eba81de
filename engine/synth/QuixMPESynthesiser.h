#pragma once

#include "engine/synth/QuixMPEInstrument.h"
#include "engine/synth/QuixMPESynthesiserVoice.h"

namespace calvet
{

/** Owns the instrument that JUCE's synthesiser only refers to, so that the instrument
    exists before the synthesiser base is built. */
struct QuixMPEInstrumentHolder
{
    QuixMPEInstrument ownedInstrument;
};

/** The framework's polyphonic note engine: finds and steals voices, intercepts the
    pitch wheel, drops polyphonic aftertouch and fans the shared pitch bend and the mod
    wheel out to every voice. With a single voice it plays mono. */
class QuixMPESynthesiser : private QuixMPEInstrumentHolder,
                           public juce::MPESynthesiser,
                           public NoteListener
{
public:
    QuixMPESynthesiser();
    ~QuixMPESynthesiser() override;

    void handleMidiEvent (const juce::MidiMessage&) override;

    /** What JUCE's synthesiser does on a rate change (end every note, pass the rate to the
        voices), but the instrument's notes are ended without the voice lock held: the note
        path takes the instrument's lock and then the voice lock, never the other way round. */
    void setCurrentPlaybackSampleRate (double newRate) override;

    /** JUCE's, then gives the instrument's note list back the storage that ending its notes
        freed, so the next notes need no allocation. */
    void turnOffAllVoices (bool allowTailOff) override;

    /** Shared bend in semitones for every voice (pitch wheel or the host parameter). */
    void setPitchBend (float semitones);

    /** Mod wheel 0..127 for every voice. */
    void setModWheel (int value);

    virtual void handlePitchWheel (int /*value*/) {}

    void noteOn (int) override {}
    void noteOff (int) override {}

    QuixMPEInstrument& getQuixInstrument() noexcept { return ownedInstrument; }
    const QuixMPEInstrument& getQuixInstrument() const noexcept { return ownedInstrument; }

    /** Appends a voice (taking ownership) and links it to the glide, mono and key
        bookkeeping. Call with processing suspended. */
    void addQuixVoice (QuixMPESynthesiserVoice* voice);

    /** Deletes every voice and forgets the held keys (the polyphony rebuild). */
    void removeAllVoicesAndResetNotes();

    QuixMPESynthesiserVoice* getQuixVoice (int index) const;

    bool monoMode = true;
    float portamentoTime = 0.5f;
    bool glideAlways = false;
    bool legato = false;

protected:
    juce::MPESynthesiserVoice* findFreeVoice (juce::MPENote note, bool stealIfNoneAvailable) const override;
    juce::MPESynthesiserVoice* findVoiceToSteal (juce::MPENote note) const override;
    void notePitchbendChanged (juce::MPENote changedNote) override;

    juce::CriticalSection voiceFindLock;

private:
    // Sorted candidates for stealing, sized for every voice when a voice is added.
    mutable juce::Array<juce::MPESynthesiserVoice*> stealCandidates;
};

} // namespace calvet

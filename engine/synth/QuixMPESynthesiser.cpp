/*
 * Turns incoming MIDI into voice starts, steals and bends. Pitch wheel and polyphonic aftertouch
 * messages are handled before JUCE sees them, and JUCE then asks findFreeVoice for a voice at each
 * note start. A bend takes one of two paths, shared through setPitchBend or per note through
 * notePitchbendChanged, and each voice adds the two. The voices hold pointers into this object and
 * its instrument, so both have to outlive them. Where voicesLock and voiceFindLock are both
 * needed, voicesLock comes first.
 */
#include "engine/synth/QuixMPESynthesiser.h"

namespace calvet
{

QuixMPESynthesiser::QuixMPESynthesiser()
    : juce::MPESynthesiser (ownedInstrument)
{
    ownedInstrument.monoMode = true;
    ownedInstrument.setNoteListener (this);
    // Until a zone layout replaces it, legacy mode treats the channels as ordinary MIDI with a
    // bend range of 2 semitones, the range handleMidiEvent scales the wheel by.
    ownedInstrument.enableLegacyMode (2);
}

QuixMPESynthesiser::~QuixMPESynthesiser()
{
    // The instrument lives in the first base class and is destroyed after the JUCE base, so it has
    // to drop both pointers to this object before that base goes.
    ownedInstrument.setNoteListener (nullptr);
    ownedInstrument.removeListener (this);
    clearVoices();
}

void QuixMPESynthesiser::addQuixVoice (QuixMPESynthesiserVoice* voice)
{
    if (voice == nullptr)
        return;

    {
        const juce::ScopedLock sl (voicesLock);
        voice->setCurrentSampleRate (getSampleRate());
        voices.add (voice);
        // findVoiceToSteal empties this list without freeing it and refills it, so storage
        // reserved here keeps stealing free of allocation.
        stealCandidates.ensureStorageAllocated (voices.size() + 1);

        // Mono follows from the voice count alone. Adding a second voice also switches the first
        // one to poly, because voices read the flag through a pointer.
        monoMode = voices.size() == 1;
        ownedInstrument.monoMode = monoMode;

        QuixMPESynthesiserVoice::Links links;
        links.portamentoTime = &portamentoTime;
        links.monoMode = &monoMode;
        links.glideAlways = &glideAlways;
        links.legato = &legato;
        links.keysDown = &ownedInstrument.keysDown;
        links.previousNote = &ownedInstrument.previousNote;
        links.heldKeyCount = &ownedInstrument.heldKeyCount;
        voice->setLinks (links);
    }
}

void QuixMPESynthesiser::removeAllVoicesAndResetNotes()
{
    {
        const juce::ScopedLock sl (voicesLock);
        // The lock is released before releaseAllNotes, which calls back under the instrument's
        // lock; the voices are gone by then, so no note end reaches them.
        voices.clear (true);
    }
    ownedInstrument.releaseAllNotes();
    ownedInstrument.reserveNoteStorage();
    ownedInstrument.resetNoteBookkeeping();
}

void QuixMPESynthesiser::setCurrentPlaybackSampleRate (double newRate)
{
    // Calls the grandparent directly, since JUCE's own override would end the notes while holding
    // voicesLock.
    juce::MPESynthesiserBase::setCurrentPlaybackSampleRate (newRate);

    // Takes the voice lock for the voices only, then ends the instrument's notes.
    turnOffAllVoices (false);

    const juce::ScopedLock sl (voicesLock);
    for (auto* voice : voices)
        voice->setCurrentSampleRate (newRate);
}

void QuixMPESynthesiser::turnOffAllVoices (bool allowTailOff)
{
    juce::MPESynthesiser::turnOffAllVoices (allowTailOff);
    ownedInstrument.reserveNoteStorage();
}

QuixMPESynthesiserVoice* QuixMPESynthesiser::getQuixVoice (int index) const
{
    // Gives null for an index out of range as well as for a voice of another type.
    return dynamic_cast<QuixMPESynthesiserVoice*> (getVoice (index));
}

void QuixMPESynthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    // An empty message gets status 0, matches neither branch and goes on to JUCE.
    const int status = message.getRawDataSize() > 0 ? (data[0] & 0xf0) : 0;

    if (status == 0xe0 && message.getRawDataSize() >= 3)
    {
        // Joins two 7-bit halves, low half first in the message: bytes 0 and 64 give 64 * 128 =
        // 8192, the centre.
        const int value = (data[2] << 7) | data[1];
        handlePitchWheel (value);

        // A bend on an MPE member channel belongs to that channel's note alone (it
        // arrives through the per-note path below); the master channel and every channel
        // outside MPE bend all voices.
        const int channel = message.getChannel();
        if (ownedInstrument.isLegacyModeEnabled() || ownedInstrument.isMasterChannel (channel))
        {
            const float range = (float) ownedInstrument.getLegacyModePitchbendRange();
            // The factor is about 1/16383. With a range of 2, value 16383 gives (1 - 0.5) * 2 * 2
            // = +2 semitones and value 0 gives -2.
            setPitchBend (((float) value * 6.103888e-5f - 0.5f) * range * 2.0f);
        }
    }
    else if (status == 0xa0)
    {
        return;
    }

    juce::MPESynthesiser::handleMidiEvent (message);
}

void QuixMPESynthesiser::notePitchbendChanged (juce::MPENote changedNote)
{
    juce::MPESynthesiser::notePitchbendChanged (changedNote);

    // In legacy mode handleMidiEvent has already sent this bend to every voice, so adding it here
    // would count it twice.
    if (ownedInstrument.isLegacyModeEnabled())
        return;

    const auto layout = ownedInstrument.getZoneLayout();
    const auto zone = layout.getLowerZone().isUsing (changedNote.midiChannel) ? layout.getLowerZone()
                                                                              : layout.getUpperZone();
    // Takes the note's own bend, not JUCE's total, which includes the master channel's bend that
    // setPitchBend delivers. Half deflection with a range of 48 gives 0.5 * 48 = 24 semitones.
    const float semitones = changedNote.pitchbend.asSignedFloat() * (float) zone.perNotePitchbendRange;

    const juce::ScopedLock sl (voicesLock);
    for (auto* v : voices)
        if (v->isCurrentlyPlayingNote (changedNote))
            if (auto* voice = dynamic_cast<QuixMPESynthesiserVoice*> (v))
                voice->setNoteBend (semitones);
}

// The wheels arrive from host automation on any thread, also outside the audio callback,
// so the walk holds the voice list's own lock: a polyphony rebuild cannot free the voices
// under it. The list lock comes first, the order the note path takes the two in.
void QuixMPESynthesiser::setPitchBend (float semitones)
{
    const juce::ScopedLock listLock (voicesLock);
    const juce::ScopedLock sl (voiceFindLock);
    for (auto* v : voices)
        if (auto* voice = dynamic_cast<QuixMPESynthesiserVoice*> (v))
            voice->setSharedBend (semitones);
}

void QuixMPESynthesiser::setModWheel (int value)
{
    const juce::ScopedLock listLock (voicesLock);
    const juce::ScopedLock sl (voiceFindLock);
    const float v = (float) value / 127.0f;
    for (auto* voice : voices)
        if (auto* quixVoice = dynamic_cast<QuixMPESynthesiserVoice*> (voice))
            quixVoice->setModWheel (v);
}

juce::MPESynthesiserVoice* QuixMPESynthesiser::findFreeVoice (juce::MPENote note, bool stealIfNoneAvailable) const
{
    const juce::ScopedLock sl (voiceFindLock);

    if (voices.size() == 1)
    {
        // The only voice serves every note, sounding or not, so the steal flag plays no part here.
        auto* voice = voices.getUnchecked (0);
        if (auto* quixVoice = dynamic_cast<QuixMPESynthesiserVoice*> (voice))
            quixVoice->takeover = ! ownedInstrument.keysDown;
        return voice;
    }

    for (auto* voice : voices)
        if (! voice->isActive())
            return voice;

    if (stealIfNoneAvailable)
        return findVoiceToSteal (note);

    return nullptr;
}

// Tries the candidates oldest first in several passes, each less strict than the one before. The
// lowest and highest unreleased keys are spared until nothing else is left, unless the new note
// repeats their key.
juce::MPESynthesiserVoice* QuixMPESynthesiser::findVoiceToSteal (juce::MPENote note) const
{
    if (voices.isEmpty())
        return nullptr;

    stealCandidates.clearQuick();
    juce::MPESynthesiserVoice* low = nullptr;
    juce::MPESynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        stealCandidates.add (voice);

        // With keys 48, 60 and 67 held, low is 48 and top is 67, which leaves 60 to be taken.
        // Notes kept only by a pedal count as well.
        if (! voice->isPlayingButReleased())
        {
            const int key = voice->getCurrentlyPlayingNote().initialNote;
            if (low == nullptr || key < low->getCurrentlyPlayingNote().initialNote)
                low = voice;
            if (top == nullptr || key > top->getCurrentlyPlayingNote().initialNote)
                top = voice;
        }
    }

    // Oldest start first. An insertion sort: stable, in place, and the list is short.
    auto* candidates = stealCandidates.getRawDataPointer();
    for (int i = 1; i < stealCandidates.size(); ++i)
    {
        auto* voice = candidates[i];
        int j = i - 1;
        for (; j >= 0 && candidates[j]->noteOnTime > voice->noteOnTime; --j)
            candidates[j + 1] = candidates[j];
        candidates[j + 1] = voice;
    }

    // With a single unreleased key both pointers name one voice; it is then treated as low, the
    // last to go.
    if (top == low)
        top = nullptr;

    auto takenOver = [] (juce::MPESynthesiserVoice* v)
    {
        auto* q = dynamic_cast<QuixMPESynthesiserVoice*> (v);
        return q != nullptr && q->takeover;
    };
    auto take = [] (juce::MPESynthesiserVoice* v)
    {
        // While this mark stands, later searches pass over the voice, so notes arriving close
        // together take different voices.
        if (auto* q = dynamic_cast<QuixMPESynthesiserVoice*> (v))
            q->takeover = true;
        return v;
    };

    // A repeated key takes its own voice again, even one that is marked, low or top.
    if (note.isValid())
        for (auto* voice : stealCandidates)
            if (voice->getCurrentlyPlayingNote().initialNote == note.initialNote)
                return take (voice);

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && voice->isPlayingButReleased() && ! takenOver (voice))
            return take (voice);

    for (auto* voice : stealCandidates)
    {
        const auto keyState = voice->getCurrentlyPlayingNote().keyState;
        if (voice != low && voice != top && keyState != juce::MPENote::keyDown
            && keyState != juce::MPENote::keyDownAndSustained && ! takenOver (voice))
            return take (voice);
    }

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && ! takenOver (voice))
            return take (voice);

    // The top goes before the low note, so the bass survives longest.
    if (top != nullptr)
        return top;
    if (low != nullptr)
        return low;

    // Every voice is released and already taking over a note: the oldest one still
    // plays the new note rather than dropping it.
    return stealCandidates.getFirst();
}

} // namespace calvet

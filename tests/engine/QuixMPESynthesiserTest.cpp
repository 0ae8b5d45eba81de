/*
 * Plays MIDI messages into the MPE synthesiser and checks which voice takes which key, the pitch
 * and velocity it gets, and that notes come and go without allocating. The synth under test
 * renders at 1000 Hz by default, so one sample is one millisecond and glide positions can be
 * counted by hand. Its voices ask for one pitch per rendered sample and keep the last, which the
 * tests read after a chosen number of samples. A released voice stays active until it is reused or
 * stopped without a tail, so tests with several voices must reckon with voices that still sound.
 */
#include "engine/synth/QuixMPESynthesiser.h"
#include "support/AllocationCounter.h"
#include <gtest/gtest.h>

namespace QuixMPESynthesiserTests
{

using namespace calvet;

namespace
{
/** A voice that only runs the framework's pitch and velocity: it keeps sounding after
    a release until the test ends its tail. */
struct RecordingVoice : QuixMPESynthesiserVoice
{
    void noteStarted() override
    {
        // Runs while hardStopped still tells how the previous note ended; the flag is cleared only
        // afterwards.
        prepareNoteStart();
        hardStopped = false;
        ++starts;
    }
    void noteStopped (bool allowTailOff) override
    {
        // With a tail allowed the note stays in place and the voice remains active; without one it
        // must be freed at once.
        if (! allowTailOff)
            endTail();
        ++stops;
    }
    // Marks the voice as cut and clears its note, after which isActive() is false and the voice
    // can be handed out as free.
    void endTail()
    {
        hardStopped = true;
        clearCurrentNote();
    }
    void notePressureChanged() override { ++pressureChanges; }
    void notePitchbendChanged() override {}
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void setModWheel (float value) override { modWheel = value; }
    // Leaves the audio buffer alone, which is why the tests can pass an empty one. The pitch is
    // drawn once per sample because each call moves the glide on by a step.
    void renderNextBlock (juce::AudioBuffer<float>&, int, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            lastPitch = getNextPitch();
    }
    using juce::MPESynthesiserVoice::renderNextBlock;

    // The key that was pressed, which neither glide nor pitch bend changes; lastPitch holds the
    // sounding pitch.
    int key() const { return getCurrentlyPlayingNote().initialNote; }

    int starts = 0, stops = 0, pressureChanges = 0;
    float lastPitch = 0.0f, modWheel = 0.0f;
};

struct Synth : QuixMPESynthesiser
{
    explicit Synth (int numVoices, double rate = 1000.0)
    {
        setCurrentPlaybackSampleRate (rate);
        setVoiceStealingEnabled (true);
        for (int i = 0; i < numVoices; ++i)
            addQuixVoice (new RecordingVoice());
    }

    // The cast holds because the constructor adds no other kind of voice.
    RecordingVoice& voice (int i) { return *static_cast<RecordingVoice*> (getVoice (i)); }

    // Puts the message at sample 0, so it acts before the first rendered sample. At least one
    // sample should follow: by default on() and off() each render one, and the counts in the tests
    // include it.
    void send (const juce::MidiMessage& m, int samplesAfter = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        juce::AudioBuffer<float> none;
        renderNextBlock (none, midi, 0, samplesAfter);
    }
    void run (int samples)
    {
        juce::AudioBuffer<float> none;
        renderNextBlock (none, {}, 0, samples);
    }
    void on (int key, int channel = 1, juce::uint8 velocity = 100) { send (juce::MidiMessage::noteOn (channel, key, velocity)); }
    void off (int key, int channel = 1) { send (juce::MidiMessage::noteOff (channel, key, (juce::uint8) 64)); }
};
} // namespace

TEST (QuixMPESynthesiser, MonoGlidesToTheNewKeyAndReturnsToTheHeldOne)
{
    // A single voice makes the synth monophonic.
    Synth synth (1);
    synth.portamentoTime = 0.1f; // 100 samples at 1 kHz

    synth.on (60);
    synth.run (50);
    EXPECT_FLOAT_EQ (synth.voice (0).lastPitch, 60.0f); // the first key does not glide

    synth.on (64, 1, 50);
    EXPECT_EQ (synth.voice (0).key(), 64);
    // One sample was rendered by on(), so 49 more make 50 of the 100 in the glide: 60 + 4 * 0.5 =
    // 62.
    synth.run (49);
    EXPECT_NEAR (synth.voice (0).lastPitch, 62.0f, 0.05f); // halfway after 50 samples
    synth.run (100);
    EXPECT_FLOAT_EQ (synth.voice (0).lastPitch, 64.0f);
    EXPECT_FALSE (synth.voice (0).takeover); // a key was down: legato, no takeover

    // Releasing the newest key returns to the held one, gliding from 64.
    synth.off (64);
    EXPECT_TRUE (synth.voice (0).isActive());
    EXPECT_EQ (synth.voice (0).key(), 60);
    // off() rendered one sample of the glide back, a hundredth of the four semitones: 63.96.
    EXPECT_NEAR (synth.voice (0).lastPitch, 64.0f - 4.0f / 100.0f, 1e-3f);
    // Key 60 was struck at 100, but the voice keeps the 50 of the key pressed last.
    EXPECT_NEAR (synth.voice (0).velocityRamp.target, 50.0f / 127.0f, 0.01f); // last mono velocity

    // Hold 60, press 67, release 60: 67 keeps playing, nothing restarts.
    synth.on (67);
    // Counted after 67 has started, so that only a restart caused by the release would change it.
    const int starts = synth.voice (0).starts;
    synth.off (60);
    EXPECT_EQ (synth.voice (0).starts, starts);
    EXPECT_EQ (synth.voice (0).key(), 67);
}

TEST (QuixMPESynthesiser, PolyGlidesOnlyWhileAnotherKeyIsHeld)
{
    // holdFirst tells whether key 60 is still down when 64 arrives; the expected pitch is 62
    // halfway through a glide and 64 without one.
    struct Case { float portamento; bool glideAlways; bool holdFirst; float expectedAfterHalf; };
    const Case cases[] = {
        { 0.1f, false, true, 62.0f },   // legato in poly: glide from the held key
        { 0.1f, false, false, 64.0f },  // a fresh phrase does not glide
        { 0.1f, true, false, 62.0f },   // unless glide is always on
        { 0.0f, false, true, 64.0f },   // no portamento time: no glide
    };

    for (const auto& c : cases)
    {
        Synth synth (4);
        synth.portamentoTime = c.portamento;
        synth.glideAlways = c.glideAlways;
        synth.on (60);
        if (! c.holdFirst)
            synth.off (60);
        synth.on (64);
        synth.run (49);
        // Voice 1 has the second note in every case: even after its release, voice 0 is still
        // sounding its tail and is not free.
        auto& voice = synth.voice (1);
        EXPECT_EQ (voice.key(), 64);
        EXPECT_NEAR (voice.lastPitch, c.expectedAfterHalf, 0.05f)
            << "portamento " << c.portamento << " glideAlways " << c.glideAlways << " hold " << c.holdFirst;
    }
}

TEST (QuixMPESynthesiser, StealingPrefersTheSameKeyThenProtectsTheOuterKeys)
{
    {
        Synth synth (3);
        // Free voices fill in order, so voices 0, 1 and 2 hold 60, 64 and 67.
        synth.on (60); synth.on (64); synth.on (67);
        synth.on (64); // all busy: the voice already playing 64 takes it
        EXPECT_EQ (synth.voice (1).key(), 64);
        EXPECT_TRUE (synth.voice (1).takeover);
        EXPECT_EQ (synth.voice (0).key(), 60);
        EXPECT_EQ (synth.voice (2).key(), 67);
    }
    {
        Synth synth (3);
        // Voice 0 is the oldest and holds the middle key; 60 and 72 are the outer ones.
        synth.on (64); synth.on (60); synth.on (72);
        synth.on (66); // the oldest voice that is neither lowest nor highest
        EXPECT_EQ (synth.voice (0).key(), 66);
        EXPECT_EQ (synth.voice (1).key(), 60);
        EXPECT_EQ (synth.voice (2).key(), 72);
    }
    {
        Synth synth (2);
        // With two voices one key is the lowest and the other the highest, so no unprotected voice
        // is left.
        synth.on (60); synth.on (72);
        synth.on (65); // only protected voices: the highest is taken
        EXPECT_EQ (synth.voice (0).key(), 60);
        EXPECT_EQ (synth.voice (1).key(), 65);
    }
    {
        Synth synth (3);
        synth.on (60); synth.on (62); synth.on (64);
        synth.off (62); // released but still sounding its tail
        synth.on (70);
        EXPECT_EQ (synth.voice (1).key(), 70);
    }
}

// Neither the note-on nor the note-off may rely on a voice being there.
TEST (QuixMPESynthesiser, NoVoicesMeansTheNoteIsDropped)
{
    Synth synth (0);
    synth.on (60);
    synth.off (60);
    EXPECT_EQ (synth.getNumVoices(), 0);
}

TEST (QuixMPESynthesiser, PitchWheelBendsEveryVoiceByTheRange)
{
    struct Case { int value; float expected; };
    // The 14-bit value maps to (value / 16383 - 0.5) * 4 semitones. 8192 lies half a step above
    // the true middle and so bends by about 0.0001, not exactly zero.
    const Case cases[] = { { 0, -2.0f }, { 16383, 2.0f }, { 8192, (8192.0f / 16383.0f - 0.5f) * 4.0f } };

    for (const auto& c : cases)
    {
        Synth synth (2);
        synth.portamentoTime = 0.0f;
        synth.on (60); synth.on (67, 2);
        // No note plays on channel 5, so both voices move only if the bend is applied across
        // channels.
        synth.send (juce::MidiMessage::pitchWheel (5, c.value), 100); // any channel
        EXPECT_NEAR (synth.voice (0).lastPitch, 60.0f + c.expected, 1e-4f) << c.value;
        EXPECT_NEAR (synth.voice (1).lastPitch, 67.0f + c.expected, 1e-4f) << c.value;
    }
}

TEST (QuixMPESynthesiser, MpeMemberBendMovesItsOwnNoteAndMasterBendMovesAll)
{
    Synth synth (2);
    synth.portamentoTime = 0.0f;
    juce::MPEZoneLayout layout;
    // Channel 1 becomes the master with a range of 2 semitones, and channels 2 to 16 are members
    // with 48 each.
    layout.setLowerZone (15, 48, 2);
    synth.setZoneLayout (layout);
    synth.setLegacyModePitchbendRange (2);

    synth.on (60, 2);
    synth.on (67, 3);
    synth.send (juce::MidiMessage::pitchWheel (2, 16383), 100); // member channel 2: +48
    EXPECT_NEAR (synth.voice (0).lastPitch, 108.0f, 1e-3f);
    EXPECT_NEAR (synth.voice (1).lastPitch, 67.0f, 1e-3f);

    // The two bends add up: voice 0 keeps its own +48 and ends at 60 + 48 - 2 = 106.
    synth.send (juce::MidiMessage::pitchWheel (1, 0), 100); // master channel: -2 for all
    EXPECT_NEAR (synth.voice (0).lastPitch, 106.0f, 1e-3f);
    EXPECT_NEAR (synth.voice (1).lastPitch, 65.0f, 1e-3f);
}

TEST (QuixMPESynthesiser, PolyAftertouchIsIgnoredAndModWheelReachesEveryVoice)
{
    Synth synth (2);
    synth.on (60);
    synth.send (juce::MidiMessage::aftertouchChange (1, 60, 100));
    EXPECT_EQ (synth.voice (0).pressureChanges, 0);

    // Voice 1 has no note, yet it must receive the value too.
    synth.setModWheel (127);
    EXPECT_FLOAT_EQ (synth.voice (0).modWheel, 1.0f);
    EXPECT_FLOAT_EQ (synth.voice (1).modWheel, 1.0f);
}

TEST (QuixMPESynthesiser, VelocityCurveShapesTheVoiceVelocity)
{
    // The expected velocity is a range, because only the linear curve has an exact value here.
    // Unshaped, velocity 32 would give about 0.25 and velocity 10 about 0.08, far from the limits
    // set for the other two curves.
    struct Case { float curve; int velocity7; float expectedMin, expectedMax; };
    const Case cases[] = {
        { 0.5f, 64, 0.50003f - 1e-4f, 0.50003f + 1e-4f }, // linear: 8192 / 16383
        { 0.005f, 32, 0.0f, 0.01f },                      // sags for soft notes
        { 0.999f, 10, 0.98f, 1.0f },                      // nearly full for any velocity
    };
    for (const auto& c : cases)
    {
        Synth synth (1);
        // Set before the note, since the shaped velocity is read from the ramp's target as soon as
        // the note has started.
        synth.voice (0).velocityCurve = c.curve;
        synth.on (60, 1, (juce::uint8) c.velocity7);
        const float v = synth.voice (0).velocityRamp.target;
        EXPECT_GE (v, c.expectedMin) << c.curve;
        EXPECT_LE (v, c.expectedMax) << c.curve;
    }
}

TEST (QuixMPESynthesiser, HeldKeyCountAndKeysDownFollowTheKeys)
{
    Synth synth (4);
    auto& instrument = synth.getQuixInstrument();
    synth.on (60); synth.on (64);
    EXPECT_EQ (instrument.heldKeyCount, 2);
    EXPECT_TRUE (instrument.keysDown);
    // With 60 and then 64 pressed, the previous note is the one before the newest.
    EXPECT_EQ (instrument.previousNote, 60);
    synth.off (60); synth.off (64);
    EXPECT_EQ (instrument.heldKeyCount, 0);
    EXPECT_FALSE (instrument.keysDown);

    // The held-note list never grows past the 128 keys, whatever arrives.
    for (int channel = 1; channel <= 16; ++channel)
        for (int key = 0; key < 128; ++key)
            synth.getQuixInstrument().noteOn (channel, key, juce::MPEValue::from7BitInt (100));
    // 16 * 128 = 2048 note-ons arrived, but the list has room for each key number once, whatever
    // its channel.
    EXPECT_EQ (instrument.getNumHeldNotes(), 128);
}

namespace
{
// Collects the messages at sample 0; events with equal times keep the order in which they were
// added.
juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}
} // namespace

// JUCE's instrument would give its note list's storage back at note-offs and ask for it
// again at the next note-on; the product's keeps it, and the list still holds exactly the
// notes that play (the placeholders it uses meanwhile never show).
TEST (QuixMPESynthesiser, NotesComeAndGoWithoutTouchingTheHeap)
{
    Synth synth (8);
    auto& instrument = synth.getQuixInstrument();
    using M = juce::MidiMessage;
    // The buffers are filled before counting starts, because adding events to them may allocate.
    const juce::MidiBuffer chordOn = events ({ M::noteOn (1, 48, (juce::uint8) 90), M::noteOn (1, 52, (juce::uint8) 90),
                                               M::noteOn (1, 55, (juce::uint8) 90), M::noteOn (1, 59, (juce::uint8) 90) });
    const juce::MidiBuffer twoOff = events ({ M::noteOff (1, 52, (juce::uint8) 64), M::noteOff (1, 59, (juce::uint8) 64) });
    const juce::MidiBuffer restOff = events ({ M::noteOff (1, 48, (juce::uint8) 64), M::noteOff (1, 55, (juce::uint8) 64) });
    const juce::MidiBuffer sameKeyAgain = events ({ M::noteOn (1, 48, (juce::uint8) 90), M::noteOn (1, 48, (juce::uint8) 70) });
    const juce::MidiBuffer pedalDown = events ({ M::controllerEvent (1, 64, 127) });
    const juce::MidiBuffer pedalUp = events ({ M::controllerEvent (1, 64, 0) });
    const juce::MidiBuffer allOff = events ({ M::allNotesOff (1) });
    juce::AudioBuffer<float> none;

    // Holds a reference, so the buffers must outlive the steps; playing is the number of notes
    // expected once the step has been rendered.
    struct Step { const juce::MidiBuffer& midi; int playing; };
    // The third step plays all four keys while two still sound and must give 4, not 6. With the
    // pedal down, both sets of note-offs leave the count at 4, and lifting the pedal ends all four
    // together.
    const Step steps[] = {
        { chordOn, 4 }, { twoOff, 2 }, { chordOn, 4 }, { restOff, 2 }, { twoOff, 0 },
        { sameKeyAgain, 1 }, { pedalDown, 1 }, { chordOn, 4 }, { restOff, 4 }, { twoOff, 4 },
        { pedalUp, 0 }, { chordOn, 4 }, { allOff, 0 }, { chordOn, 4 },
    };

    synth.renderNextBlock (none, chordOn, 0, 4); // the first notes, outside the count
    synth.renderNextBlock (none, allOff, 0, 4);
    for (int round = 0; round < 3; ++round)
    {
        // A fresh counter for each round. It is read before the voices are turned off, so that
        // call stays outside the count, while the next round starts from the state the call
        // leaves.
        vardextest::AllocationCounter counter;
        int index = 0;
        for (const auto& step : steps)
        {
            synth.renderNextBlock (none, step.midi, 0, 4);
            EXPECT_EQ (instrument.getNumPlayingNotes(), step.playing) << "step " << index;
            // A placeholder among the listed notes would be invalid and fail here.
            for (int i = 0; i < instrument.getNumPlayingNotes(); ++i)
                EXPECT_TRUE (instrument.getNote (i).isValid()) << "step " << index;
            ++index;
        }
        EXPECT_EQ (counter.count(), 0) << "round " << round;

        // Ending every voice frees JUCE's list; the storage comes back before the next notes.
        synth.turnOffAllVoices (false);
    }
}

TEST (QuixMPESynthesiser, MoreNotesThanTheReserveStillAllPlayAndEnd)
{
    Synth synth (8);
    auto& instrument = synth.getQuixInstrument();
    const int total = 16 * 20;
    // Stops the build if the reserve grows to 320 or more, as the test would then no longer go
    // beyond it.
    static_assert (16 * 20 > QuixMPEInstrument::noteCapacity);
    for (int channel = 1; channel <= 16; ++channel)
        for (int k = 0; k < 20; ++k)
            synth.on (30 + k, channel);
    // The instrument counts all 320 notes although only 8 voices exist: losing its voice does not
    // take a note off the list.
    EXPECT_EQ (instrument.getNumPlayingNotes(), total);
    for (int channel = 1; channel <= 16; ++channel)
        for (int k = 0; k < 20; k += 2)
            synth.off (30 + k, channel);
    EXPECT_EQ (instrument.getNumPlayingNotes(), total / 2);
    // The first pass released keys 30, 32 and so on up to 48 on every channel, so the 160 notes
    // left must all have odd key numbers. This shows that the right notes were removed, not just
    // the right number.
    for (int i = 0; i < instrument.getNumPlayingNotes(); ++i)
        EXPECT_EQ (instrument.getNote (i).initialNote % 2, 1);
    for (int channel = 1; channel <= 16; ++channel)
        for (int k = 1; k < 20; k += 2)
            synth.off (30 + k, channel);
    EXPECT_EQ (instrument.getNumPlayingNotes(), 0);
}

} // namespace QuixMPESynthesiserTests

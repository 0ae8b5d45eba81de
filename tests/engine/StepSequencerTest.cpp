/*
 * Feeds hand-built MIDI through a step sequencer and compares the output with expected notes and
 * sample positions. Most tests build a Rig, write notes into its grid and call run, then turn the
 * returned buffer into plain events or note numbers to compare. The sequencer keeps its step
 * position, held keys and sounding notes between calls, so successive runs act as consecutive
 * blocks, and later expectations subtract the block's start from a running sample count. The
 * remaining checks cover step length, a grid locked by another thread, switching off and on, and
 * memory allocation.
 */
#include "engine/sequencer/StepSequencer.h"
#include "support/AllocationCounter.h"
#include <gtest/gtest.h>
#include <thread>

namespace StepSequencerTests
{

using calvet::SequencerSteps;

namespace
{
juce::AudioPlayHead::CurrentPositionInfo stopped()
{
    juce::AudioPlayHead::CurrentPositionInfo info;
    // Leaves isPlaying false, so a Rig run without a position has no host timeline to follow.
    info.resetToDefault();
    return info;
}

juce::AudioPlayHead::CurrentPositionInfo playingAt (juce::int64 sample)
{
    auto info = stopped();
    info.isPlaying = true;
    info.timeInSamples = sample;
    return info;
}

struct Event
{
    int time;
    juce::String text;
    // EXPECT_EQ on whole event lists needs this comparison, and the stream operator below lets a
    // failure print readable entries.
    bool operator== (const Event& other) const { return time == other.time && text == other.text; }
};

std::ostream& operator<< (std::ostream& os, const Event& e) { return os << e.time << ":" << e.text; }

std::vector<Event> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<Event> events;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        juce::String text;
        // JUCE counts a note-on with velocity 0 as a note-off, so it lands in the second branch.
        // Channels, controller values and note-off velocities are dropped, so comparisons cannot
        // notice a change in them.
        if (m.isNoteOn())
            text = "on " + juce::String (m.getNoteNumber()) + " v" + juce::String (m.getVelocity());
        else if (m.isNoteOff())
            text = "off " + juce::String (m.getNoteNumber());
        else if (m.isController())
            text = "cc " + juce::String (m.getControllerNumber());
        else if (m.isPitchWheel())
            text = "bend " + juce::String (m.getPitchWheelValue());
        else
            text = "other";
        events.push_back ({ meta.samplePosition, text });
    }
    return events;
}

std::vector<int> noteOnsOf (const juce::MidiBuffer& midi)
{
    std::vector<int> notes;
    for (const auto meta : midi)
        if (meta.getMessage().isNoteOn())
            notes.push_back (meta.getMessage().getNoteNumber());
    return notes;
}

/** A sequencer with a short step (100 samples at 48 kHz: speed 120 Hz) on a grid. */
struct Rig
{
    explicit Rig (bool retrigger = true)
    {
        // A step lasts rate / (4 x speed) samples: 48000 / (4 x 120) = 100.
        sequencer.setSampleRate (48000.0);
        sequencer.setSpeed (120.0);
        sequencer.setNumSteps (16);
        sequencer.setRetrigger (retrigger);
        sequencer.setOn (true);
    }

    // The buffer is taken by value because processMidiBuffer replaces its content in place; the
    // caller's input stays as it was.
    juce::MidiBuffer run (juce::MidiBuffer midi, int numSamples = 512, juce::AudioPlayHead::CurrentPositionInfo position = stopped())
    {
        sequencer.processMidiBuffer (midi, position, numSamples);
        return midi;
    }

    // Must stay declared before the sequencer, which receives its address on construction and is
    // destroyed first.
    SequencerSteps grid;
    StepSequencer sequencer { &grid };
};
} // namespace

TEST (StepSequencer, StepLengthFollowsRateAndSpeedAndIsNeverZero)
{
    SequencerSteps grid;
    StepSequencer sequencer (&grid);
    sequencer.setSampleRate (44100.0);
    // 44100 / (4 x 0.5) = 22050.
    sequencer.setSpeed (0.5);
    EXPECT_EQ (sequencer.getSamplesPerStep(), 22050);

    // A later rate change re-derives the length without a new speed.
    sequencer.setSampleRate (96000.0);
    EXPECT_EQ (sequencer.getSamplesPerStep(), 48000);

    // A tempo change reaches the sequencer as a new speed.
    sequencer.setSpeed (2.0);
    EXPECT_EQ (sequencer.getSamplesPerStep(), 12000);

    // Zero, negative and NaN speeds are ignored, and the last valid length stays in force.
    for (double unusable : { 0.0, -3.0, std::nan ("") })
    {
        sequencer.setSpeed (unusable);
        EXPECT_EQ (sequencer.getSamplesPerStep(), 12000) << unusable;
    }

    // 96000 / (4 x 1.0e9) is far below one sample, so the length is held at 1.
    sequencer.setSpeed (1.0e9);
    EXPECT_EQ (sequencer.getSamplesPerStep(), 1);
}

TEST (StepSequencer, HeldKeyPlaysTheGridFromItsPosition)
{
    Rig rig;
    // Row 24 plays the held key itself and each lower row number is a semitone higher, so row 12
    // gives 60 + 12 = 72. A length of 0.5 steps sounds for 0.95 x 50 = 47 whole samples, from 30
    // to 77.
    rig.grid.addNote (0, 24, 0.5f, false);
    rig.grid.addNote (2, 12, 1.0f, false); // an octave above, on step 2

    juce::MidiBuffer in;
    // With retrigger on, the pattern starts at the key's own sample, 30. The key itself is not
    // passed on, while the wheel and controller events go through unchanged.
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 30);
    in.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 40);
    in.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 45);
    const auto out = rig.run (in, 512);

    // Steps at 30, 130, 230 ...; note-offs 0.95 x length x 100 samples later.
    const std::vector<Event> expected = {
        { 30, "on 60 v100" }, { 40, "bend 9000" }, { 45, "cc 1" }, { 77, "off 60" }, { 230, "on 72 v100" }, { 325, "off 72" },
    };
    EXPECT_EQ (eventsOf (out), expected);

    // Sixteen steps later (30 + 1600) the pattern comes round again, in the next block.
    const std::vector<Event> next = {
        { 1630 - 512, "on 60 v100" }, { 1677 - 512, "off 60" }, { 1830 - 512, "on 72 v100" }, { 1925 - 512, "off 72" },
    };
    EXPECT_EQ (eventsOf (rig.run ({}, 1600)), next);

    // A note longer than the block ends in a later one, at its own time.
    rig.grid.clearNotes();
    rig.grid.addNote (0, 24, 30.0f, false); // 2850 samples from 2142: off at 4992
    auto events = eventsOf (rig.run ({}, 2048)); // block 2112 .. 4159
    EXPECT_EQ (events, (std::vector<Event> { { 3230 - 2112, "on 60 v100" } }));
    // The long note starts at 3230 and ends at 6080, or 1920 samples into this block. The same key
    // restarts at 4830 while it still sounds, and that second note ends only after the block.
    events = eventsOf (rig.run ({}, 2048)); // block 4160 .. 6207, the next round starts at 4830
    EXPECT_EQ (events, (std::vector<Event> { { 4830 - 4160, "on 60 v100" }, { 3230 + 2850 - 4160, "off 60" } }));
}

TEST (StepSequencer, ArpeggioModesPickTheHeldKeys)
{
    struct Case { int mode; std::vector<int> expected; };
    const Case cases[] = {
        { 1, { 64, 60, 67, 64, 60, 67, 64 } },        // "Played": E, C, G as pressed
        { 2, { 60, 64, 67, 60, 64, 67, 60 } },        // "Up"
        { 3, { 67, 64, 60, 67, 64, 60, 67 } },        // "Down"
        { 4, { 60, 64, 67, 67, 64, 60, 60 } },        // "Up - Down"
        { 5, { 67, 64, 60, 60, 64, 67, 67 } },        // "Down - Up"
        { 0, { 64, 60, 67, 64, 60, 67, 64 } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.sequencer.setArpMode (c.mode);
        for (int step = 0; step < 16; ++step)
            rig.grid.addNote (step, 24, 0.5f, false);

        juce::MidiBuffer in;
        // Events at the same sample keep the order they were added, which is what mode 1 relies
        // on. The up-down modes play the end notes twice.
        for (int note : { 64, 60, 67 })
            in.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
        const auto out = rig.run (in, 700); // steps at 0, 100, ... 600
        EXPECT_EQ (noteOnsOf (out), c.expected) << "mode " << c.mode;
        EXPECT_EQ (rig.grid.arpMode.load(), c.mode);
    }
}

TEST (StepSequencer, ReleasingTheLastKeyEndsEverySoundingNote)
{
    Rig rig;
    rig.grid.addNote (0, 24, 4.0f, false);
    rig.grid.addNote (0, 17, 4.0f, false);
    // Row 0 asks for 110 + 24 = 134, beyond the highest MIDI note, 127.
    rig.grid.addNote (0, 0, 0.5f, false); // two octaves above 120: skipped

    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 110, (juce::uint8) 127), 0);
    in.addEvent (juce::MidiMessage::noteOn (1, 111, (juce::uint8) 127), 5);
    // Key 110 is still held, so letting go of 111 must end nothing.
    in.addEvent (juce::MidiMessage::noteOff (1, 111), 10);
    auto out = rig.run (in, 64);
    EXPECT_EQ (noteOnsOf (out), (std::vector<int> { 110, 117 }));

    juce::MidiBuffer release;
    // The notes would last 380 samples by themselves, so note-offs at 20 can only come from the
    // release. Controller 123 is MIDI's "all notes off".
    release.addEvent (juce::MidiMessage::noteOff (1, 110), 20);
    out = rig.run (release, 64);
    const std::vector<Event> expected = { { 20, "off 110" }, { 20, "off 117" }, { 20, "cc 123" } };
    EXPECT_EQ (eventsOf (out), expected);
    EXPECT_EQ (rig.sequencer.getNumHeldNotes(), 0);

    // Nothing more sounds, and nothing is released twice.
    EXPECT_TRUE (rig.run ({}, 4096).isEmpty());
}

TEST (StepSequencer, FollowsTheHostTimelineWithoutRetrigger)
{
    Rig rig (false);
    rig.sequencer.setSampleRate (44100.0);
    rig.sequencer.setSpeed (0.5); // 22050 samples a step
    for (int step = 0; step < 16; ++step)
        rig.grid.addNote (step, 24 - step, 0.1f, false);

    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    // 44100 / 22050 = 2, and step 2 holds row 22, two semitones above key 48.
    auto out = rig.run (in, 512, playingAt (44100));
    EXPECT_EQ (noteOnsOf (out), (std::vector<int> { 50 })); // step 2 at the block start
    EXPECT_EQ (rig.sequencer.getCurrentStep(), 2);

    // The step changes exactly at the next multiple of 22050 host samples.
    out = rig.run ({}, 1000, playingAt (66150 - 300));
    const auto events = eventsOf (out);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0], (Event { 300, "on 51 v100" }));
}

TEST (StepSequencer, NeverWaitsForTheGridLock)
{
    Rig rig;
    for (int step = 0; step < 16; ++step)
        rig.grid.addNote (step, 24, 0.5f, false);

    std::atomic<bool> holding { false }, release { false };
    // The lock must be held by another thread, since a JUCE critical section lets its owner enter
    // again.
    std::thread editor ([&]
    {
        const juce::ScopedLock sl (rig.grid.getLock());
        holding = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! holding)
        std::this_thread::yield();

    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto out = rig.run (in, 64); // returns although the grid is locked elsewhere
    // Not an ASSERT: returning early would destroy a thread that is still joinable and end the
    // program.
    EXPECT_TRUE (noteOnsOf (out).empty());
    release = true;
    editor.join();

    // Samples 64 to 263 contain the steps at 100 and 200; the step missed at 0 is not made up.
    EXPECT_EQ (noteOnsOf (rig.run ({}, 200)), (std::vector<int> { 60, 60 })); // grid readable again
}

TEST (StepSequencer, SwitchingEmptiesTheHeldKeys)
{
    Rig rig;
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig.run (in, 32);
    EXPECT_EQ (rig.sequencer.getNumHeldNotes(), 1);

    // No block runs between the two switches, yet the held key must still be forgotten.
    rig.sequencer.setOn (false);
    rig.sequencer.setOn (true);
    rig.run ({}, 32);
    EXPECT_EQ (rig.sequencer.getNumHeldNotes(), 0);
}

TEST (StepSequencer, BlocksNeverAllocate)
{
    Rig rig;
    for (int step = 0; step < 16; ++step)
        for (int row : { 24, 20, 17 })
            rig.grid.addNote (step, row, 3.0f, false);

    juce::MidiBuffer midi;
    // Reserved up front because the loop's own addEvent calls are counted too; clear keeps this
    // storage.
    midi.ensureSize (8192);
    const auto position = stopped();
    rig.sequencer.processMidiBuffer (midi, position, 64); // settles the output buffer's storage

    vardextest::AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        midi.clear();
        // Blocks 0, 10, 20, 30 and 40 press keys 48 to 52; block 45 releases all five, so the last
        // blocks run with no key held.
        if (block % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block / 10, (juce::uint8) 100), 3);
        if (block == 45)
            for (int k = 0; k < 5; ++k)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + k), 7);
        rig.sequencer.processMidiBuffer (midi, position, 256);
    }
    EXPECT_EQ (counter.count(), 0);
}

} // namespace StepSequencerTests

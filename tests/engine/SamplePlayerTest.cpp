#include "engine/samples/SamplePlayer.h"
#include "support/AllocationCounter.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr float sentinel = 1000.0f;

/** A sample whose frames count up (frame i holds i / 1000 on the left and -i / 1000 on
    the right), stored in a larger block filled with sentinels, so that a read past the
    end of the buffer shows up in the output. */
struct RampSample
{
    explicit RampSample (int frames) : left ((size_t) frames + 64, sentinel), right ((size_t) frames + 64, sentinel)
    {
        for (int i = 0; i < frames; ++i)
        {
            left[(size_t) i] = (float) i / 1000.0f;
            right[(size_t) i] = -(float) i / 1000.0f;
        }
        float* channels[] = { left.data(), right.data() };
        buffer = std::make_unique<juce::AudioBuffer<float>> (channels, 2, frames);
    }

    std::vector<float> left, right;
    std::unique_ptr<juce::AudioBuffer<float>> buffer;
};

/** Gives a source a sample; the buffer refers to the ramp's memory. */
void useSample (SampleSource& source, const RampSample& ramp, double rate = 44100.0, double root = 60.0)
{
    source.sample = std::make_unique<juce::AudioBuffer<float>> (ramp.buffer->getArrayOfWritePointers(), 2,
                                                                ramp.buffer->getNumSamples());
    source.length = ramp.buffer->getNumSamples();
    source.sampleRate = rate;
    source.rootNote = root;
    source.loopStart = 0;
    source.loopEnd = source.length - 1;
}

std::vector<float> play (SamplePlayer& player, int samples, float pitch = 60.0f)
{
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
    {
        float l, r;
        player.getNextSample (pitch, l, r);
        EXPECT_LT (std::abs (l), sentinel / 2) << "read past the buffer at output sample " << i;
        EXPECT_FLOAT_EQ (r, -l);
        out.push_back (l);
    }
    return out;
}
} // namespace

TEST (SamplePlayer, PlaybackRateFollowsPitchRootAndRates)
{
    struct Case { bool keyTracking; double fileRate, hostRate, root; float pitch; double framesPerSample; };
    const Case cases[] = {
        { false, 48000.0, 44100.0, 60.0, 72.0f, 1.0 },            // without tracking: one frame a sample
        { true, 44100.0, 44100.0, 60.0, 60.0f, 1.0 },             // at the root note
        { true, 44100.0, 44100.0, 60.0, 72.0f, 2.0 },             // an octave up
        { true, 48000.0, 44100.0, 60.0, 60.0f, 48000.0 / 44100.0 },
        { true, 44100.0, 44100.0, 72.0, 60.0f, 0.5 },             // an octave below the root
    };

    for (const auto& c : cases)
    {
        RampSample ramp (4000);
        SampleSource source;
        useSample (source, ramp, c.fileRate, c.root);
        SamplePlayer player;
        player.setSource (&source);
        player.setHostSampleRate (c.hostRate);
        player.keyTracking = c.keyTracking;
        player.noteOn (60, false);
        player.startFromBeginning();

        const auto out = play (player, 100, c.pitch);
        EXPECT_NEAR (out[0], 0.0f, 1.0e-6f);
        EXPECT_NEAR (out[99], (float) (99 * c.framesPerSample / 1000.0), 1.0e-4f) << c.pitch << " " << c.fileRate;
    }
}

TEST (SamplePlayer, OneShotStopsAtTheLoopEndAndLoopsWhenAsked)
{
    RampSample ramp (1000);
    SampleSource source;
    useSample (source, ramp);
    source.loopStart = 100;
    source.loopEnd = 200;

    SamplePlayer player;
    player.setSource (&source);
    player.keyTracking = false;
    player.startFromBeginning();
    auto out = play (player, 300);
    EXPECT_FLOAT_EQ (out[199], 0.199f);
    EXPECT_FLOAT_EQ (out[200], 0.0f);  // stopped at the loop end, not the data end
    EXPECT_FLOAT_EQ (out[299], 0.0f);
    EXPECT_TRUE (player.isFinished());

    player.loop = true;
    player.startFromBeginning();
    out = play (player, 300);
    EXPECT_FLOAT_EQ (out[200], 0.100f); // back to the loop start
    EXPECT_FLOAT_EQ (out[299], 0.199f);
    EXPECT_FALSE (player.isFinished());

    // Loop points that do not fit the buffer loop the whole buffer.
    source.loopStart = 5000;
    source.loopEnd = 90000;
    player.startFromBeginning();
    out = play (player, 2500);
    EXPECT_FLOAT_EQ (out[998], 0.998f);
    EXPECT_FLOAT_EQ (out[999], 0.0f);
    EXPECT_FLOAT_EQ (out[1000], 0.001f);
}

TEST (SamplePlayer, TakeoverCrossfadesIntoAFreshStream)
{
    RampSample ramp (5000);
    SampleSource source;
    useSample (source, ramp);
    bool takeover = false;

    SamplePlayer player;
    player.setSource (&source);
    player.setTakeoverFlag (&takeover);
    player.setHostSampleRate (44100.0); // 20 ms = 882 samples
    player.keyTracking = false;
    player.startFromBeginning();
    play (player, 1000);

    takeover = true;
    const auto out = play (player, 1000);
    EXPECT_FLOAT_EQ (out[0], 1.000f + 0.0f);                     // full old stream, new stream at frame 0
    EXPECT_NEAR (out[441], 0.5f * 1.441f + 0.441f, 2.0e-3f);      // halfway through the fade
    EXPECT_FALSE (takeover);                                      // the fade has ended
    EXPECT_NEAR (out[999], 0.999f, 2.0e-3f);                      // the new stream alone

    // A note on a silent voice starts at once, with no fade.
    player.reset();
    player.startFromBeginning();
    EXPECT_FLOAT_EQ (play (player, 1)[0], 0.0f);
    EXPECT_FALSE (takeover);
}

TEST (SamplePlayer, CrossfadeReadsStayInsideShortBuffers)
{
    // A 100-frame sample whose stated loop end lies far beyond its data, taken over
    // late in the note: every read must stay inside the buffer (the ramp helper checks).
    RampSample ramp (100);
    SampleSource source;
    useSample (source, ramp);
    source.loopEnd = 100000;
    source.length = 100;
    bool takeover = false;

    SamplePlayer player;
    player.setSource (&source);
    player.setTakeoverFlag (&takeover);
    player.loop = true;
    player.keyTracking = true;
    player.noteOn (60, false);
    player.startFromBeginning();
    play (player, 95, 84.0f);
    takeover = true;
    play (player, 2000, 84.0f);

    // Multi-sample: the outgoing zone is shorter than the incoming one.
    RampSample shortZone (50), longZone (3000);
    SampleSource instrument;
    instrument.multiSample = true;
    instrument.lowestNote = 48;
    instrument.notesPerZone = 12;
    for (auto* ramp2 : { &shortZone, &longZone })
    {
        auto zone = std::make_unique<SampleSource>();
        useSample (*zone, *ramp2);
        instrument.zones.add (zone.release());
    }

    SamplePlayer voice;
    voice.setSource (&instrument);
    voice.setTakeoverFlag (&takeover);
    voice.keyTracking = false;
    takeover = false;
    voice.noteOn (62, false);   // long zone
    voice.startFromBeginning();
    play (voice, 1000);
    takeover = true;
    voice.noteOn (50, false);   // the outgoing note's zone is now the short one
    voice.noteOn (62, false);
    play (voice, 2000);
}

TEST (SamplePlayer, InstrumentNotesPickZonesAndLegatoKeepsThem)
{
    RampSample low (400), high (400);
    SampleSource instrument;
    instrument.multiSample = true;
    instrument.lowestNote = 36;
    instrument.notesPerZone = 12;
    int index = 0;
    for (auto* r : { &low, &high })
    {
        auto zone = std::make_unique<SampleSource>();
        useSample (*zone, *r, index == 0 ? 22050.0 : 44100.0, 36.0 + 12.0 * index);
        instrument.zones.add (zone.release());
        ++index;
    }

    SamplePlayer player;
    player.setSource (&instrument);
    player.noteOn (40, false);
    EXPECT_EQ (player.currentNote, 40);
    EXPECT_DOUBLE_EQ (player.rateFactor, instrument.zones[0]->getRateFactor());

    player.noteOn (55, true); // legato: the held note's zone and notes stay
    EXPECT_EQ (player.currentNote, 40);
    EXPECT_DOUBLE_EQ (player.rateFactor, instrument.zones[0]->getRateFactor());

    player.noteOn (55, false);
    EXPECT_EQ (player.previousNote, 40);
    EXPECT_EQ (player.currentNote, 55);
    EXPECT_DOUBLE_EQ (player.rateFactor, instrument.zones[1]->getRateFactor());

    // While the source loads, a note changes nothing and playback is silent.
    instrument.loading = true;
    player.noteOn (40, false);
    EXPECT_EQ (player.currentNote, 55);
    player.startFromBeginning();
    player.keyTracking = false;
    float l = 1, r = 1;
    player.getNextSample (55.0f, l, r);
    player.getNextSample (55.0f, l, r);
    EXPECT_EQ (l, 0.0f);
    instrument.loading = false;
    player.getNextSample (55.0f, l, r);
    player.getNextSample (55.0f, l, r);
    EXPECT_FLOAT_EQ (l, 0.001f); // the position did not move while loading
}

TEST (SamplePlayer, SharedPlaybackRunsOnAcrossNotesOfAPhrase)
{
    RampSample ramp (2000);
    SampleSource source;
    useSample (source, ramp);

    SamplePlayer shared;
    shared.setSource (&source);
    shared.keyTracking = false;
    std::vector<float> left (100), right (100);

    shared.sharedNoteOn (60, false);
    shared.renderBlock (60.0f, left.data(), right.data(), 100);
    EXPECT_FLOAT_EQ (left[0], 0.0f);
    EXPECT_FLOAT_EQ (left[99], 0.099f);

    shared.sharedNoteOn (64, true); // a second key: the playback runs on
    shared.renderBlock (64.0f, left.data(), right.data(), 100);
    EXPECT_FLOAT_EQ (left[0], 0.100f);
    EXPECT_FLOAT_EQ (right[0], -0.100f);

    shared.sharedNoteOn (67, false); // a new phrase starts again
    shared.renderBlock (67.0f, left.data(), right.data(), 1);
    EXPECT_FLOAT_EQ (left[0], 0.0f);
}

TEST (SamplePlayer, PlaybackNeverAllocates)
{
    RampSample ramp (3000);
    SampleSource source;
    useSample (source, ramp);
    bool takeover = false;
    SamplePlayer player;
    player.setSource (&source);
    player.setTakeoverFlag (&takeover);
    player.loop = true;
    player.noteOn (60, false);
    player.startFromBeginning();

    vardextest::AllocationCounter counter;
    float l, r;
    for (int i = 0; i < 20000; ++i)
    {
        if (i % 5000 == 4000)
            takeover = true;
        player.getNextSample (60.0f + (float) (i % 24), l, r);
    }
    EXPECT_EQ (counter.count(), 0);
}

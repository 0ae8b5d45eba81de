// The instrument through its audio callback: notes in, audio out of the six buses.
#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"
#include "engine/filters/StereoTptFilter.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include <gtest/gtest.h>
#include <cmath>
#include <thread>
#include "tools/common/ParameterByValue.h"

namespace VardexSynthesiserTests
{

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

/** Sets a parameter by its real value; the ID must exist. */
void setReal (VardexAudioProcessor& p, const juce::String& id, float real)
{
    ASSERT_TRUE (vardextools::setReal (p, id, real)) << id;
}

/** Gives oscillator A's wavetable one saw frame, as an edited wavetable does, so the
    tests do not depend on the content folder. */
void loadSawFrame (VardexAudioProcessor& processor)
{
    auto* table = dynamic_cast<calvet::MultiBandlimitedWavetable*> (processor.getPluginState().getWavetable ("o1Tab"));
    ASSERT_NE (table, nullptr);
    std::vector<float> saw (2048);
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = 1.0f - 2.0f * (float) i / (float) saw.size();
    table->setFromFrameArrays ({ saw }, false);
}

struct Instrument
{
    VardexAudioProcessor processor;
    std::vector<float> left, right;

    Instrument()
    {
        loadSawFrame (processor);
        processor.prepareToPlay (rate, block);
    }

    /** Renders seconds of audio; events are (sample offset, message) from the start of this call. */
    void render (double seconds, std::vector<std::pair<int, juce::MidiMessage>> events = {})
    {
        const int total = (int) (seconds * rate);
        left.assign ((size_t) total, 0.0f);
        right.assign ((size_t) total, 0.0f);
        juce::AudioBuffer<float> buffer (2, block);
        for (int pos = 0; pos < total; pos += block)
        {
            const int n = std::min (block, total - pos);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            juce::MidiBuffer midi;
            for (auto& [at, message] : events)
                if (at >= pos && at < pos + n)
                    midi.addEvent (message, at - pos);
            processor.processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, left.begin() + pos);
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, right.begin() + pos);
        }
    }

    int activeVoices()
    {
        int count = 0;
        auto& synth = processor.getSynthesiser();
        for (int i = 0; i < synth.getNumVoices(); ++i)
            count += synth.getVoice (i)->isActive() ? 1 : 0;
        return count;
    }
};

float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

/** The fundamental in Hz: a band-pass around the expected pitch, then interpolated
    rising zero crossings over the settled part. */
double measurePitch (const std::vector<float>& x, double expectedHz, size_t from)
{
    calvet::StereoTptFilter band;
    band.setSampleRate (rate);
    band.mode = 3;
    band.cascade = 1;
    band.setResonanceFactor (2.0);
    band.setCutoff (expectedHz);

    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        float l = x[i], r = x[i];
        band.process (l, r);
        y[i] = l;
    }

    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < y.size(); ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) (-y[i - 1]) / (double) (y[i] - y[i - 1]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

juce::MidiMessage on (int key, int channel = 1) { return juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100); }
juce::MidiMessage off (int key, int channel = 1) { return juce::MidiMessage::noteOff (channel, key); }
} // namespace

TEST (VardexSynthesiser, DefaultPatchPlaysA4At440Hz)
{
    Instrument instrument;
    instrument.render (1.5, { { 0, on (69) } });
    EXPECT_GT (peak (instrument.left), 0.01f);
    EXPECT_NEAR (measurePitch (instrument.left, 440.0, 24000), 440.0, 0.1);
}

TEST (VardexSynthesiser, PitchWheelAndRangeMoveEveryNote)
{
    struct Case { float range; int wheel; double expectedHz; };
    const Case cases[] = {
        { 12.0f, 16383, 880.0 },
        { 2.0f, 0, 440.0 * std::pow (2.0, -2.0 / 12.0) },
        { 7.0f, 16383, 440.0 * std::pow (2.0, 7.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        Instrument instrument;
        setReal (instrument.processor, "pMax", c.range);
        instrument.render (1.0, { { 0, on (69) }, { 0, juce::MidiMessage::pitchWheel (1, c.wheel) } });
        EXPECT_NEAR (measurePitch (instrument.left, c.expectedHz, 12000), c.expectedHz, 0.2) << c.range;
    }
}

TEST (VardexSynthesiser, MpeMemberChannelBendsOnlyItsNote)
{
    Instrument instrument;
    setReal (instrument.processor, "spa1", 1.0f);
    setReal (instrument.processor, "porta", 0.0f);
    // Two notes on two member channels; the bend on channel 2 raises its note by
    // 12 semitones of the 48-semitone per-note range.
    const int bend12 = 8192 + (int) std::lround (8191.0 * 12.0 / 48.0);
    instrument.render (1.0, { { 0, on (57, 2) }, { 0, on (45, 3) }, { 100, juce::MidiMessage::pitchWheel (2, bend12) } });

    auto& synth = instrument.processor.getSynthesiser();
    int checked = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = synth.getQuixVoice (i);
        if (! voice->isActive())
            continue;
        const int key = voice->getCurrentlyPlayingNote().initialNote;
        EXPECT_NEAR (voice->pitchOutput, key == 57 ? 69.0f : 45.0f, 0.01f) << key;
        ++checked;
    }
    EXPECT_EQ (checked, 2);

    // Pressure on a member channel reaches that note only.
    instrument.render (0.1, { { 0, juce::MidiMessage::channelPressureChange (3, 100) } });
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = synth.getVoice (i);
        if (voice->isActive())
        {
            EXPECT_EQ (voice->getCurrentlyPlayingNote().pressure.as7BitInt(),
                       voice->getCurrentlyPlayingNote().initialNote == 45 ? 100 : 0);
        }
    }
}

TEST (VardexSynthesiser, PolyphonyStealsAndMonoPlaysOneVoice)
{
    Instrument instrument;
    setReal (instrument.processor, "nuVo", 2.0f);
    instrument.render (0.2, { { 0, on (60) }, { 10, on (64) }, { 20, on (67) } });
    EXPECT_EQ (instrument.processor.getSynthesiser().getNumVoices(), 2);
    EXPECT_EQ (instrument.activeVoices(), 2);

    setReal (instrument.processor, "moPo", 1.0f);
    EXPECT_EQ (instrument.processor.getSynthesiser().getNumVoices(), 1);
    setReal (instrument.processor, "nuVo", 8.0f); // ignored while mono
    EXPECT_EQ (instrument.processor.getSynthesiser().getNumVoices(), 1);
    setReal (instrument.processor, "moPo", 0.0f);
    EXPECT_EQ (instrument.processor.getSynthesiser().getNumVoices(), 8);
}

TEST (VardexSynthesiser, MonoLegatoGlidesWithoutRestartingTheEnvelope)
{
    Instrument instrument;
    setReal (instrument.processor, "moPo", 1.0f);
    setReal (instrument.processor, "porta", 0.1f);
    instrument.render (0.5, { { 0, on (57) } });
    instrument.render (0.05, { { 0, on (69) } });

    auto* voice = instrument.processor.getSynthesiser().getQuixVoice (0);
    // Halfway through the 100 ms glide from 57 to 69.
    EXPECT_NEAR (voice->pitchOutput, 63.0f, 0.3f);
    EXPECT_FALSE (voice->takeover);
    // The amplitude kept sounding through the legato change: no drop to silence.
    EXPECT_GT (peak (instrument.left, 0, 200), 0.01f);
    instrument.render (0.5);
    EXPECT_NEAR (measurePitch (instrument.left, 440.0, 4800), 440.0, 0.3);
}

TEST (VardexSynthesiser, ReleaseEndsTheNoteAndFreesTheVoice)
{
    Instrument instrument;
    instrument.render (0.3, { { 0, on (60) } });
    EXPECT_EQ (instrument.activeVoices(), 1);
    instrument.render (1.0, { { 0, off (60) } });
    EXPECT_EQ (instrument.activeVoices(), 0);
    EXPECT_EQ (peak (instrument.left, 24000), 0.0f); // silent once the release is over
}

TEST (VardexSynthesiser, SixBusesFollowTheFilterMixAndSerialBlend)
{
    struct Case { float oscMix; float serial; bool filter1Heard; bool filter2Heard; };
    const Case cases[] = {
        { 0.0f, 0.0f, true, false },   // all into filter 1, parallel: filter 2 hears nothing
        { 1.0f, 0.0f, false, true },   // all into filter 2
        { 0.0f, 1.0f, false, true },   // fully serial: filter 1 feeds filter 2 only
    };
    for (const auto& c : cases)
    {
        Instrument instrument;
        setReal (instrument.processor, "o1Fm", c.oscMix);
        setReal (instrument.processor, "fTyp2", 2.0f); // filter 2 on (lowpass), so the blend applies
        setReal (instrument.processor, "spa2", c.serial);
        instrument.render (0.2, { { 0, on (60) } });

        // The voices' own output on every bus, before the racks process any bus in place.
        auto& processor = instrument.processor;
        processor.getSynthesiser().setBusesRead (true, true, true);
        for (int b = 0; b < VardexAudioProcessor::numBuses; ++b)
            std::fill (processor.getSynthesiserBus (b), processor.getSynthesiserBus (b) + block, 0.0f);
        juce::AudioBuffer<float> unused (2, block);
        processor.getSynthesiser().renderNextBlock (unused, juce::MidiBuffer(), 0, block);

        auto* f1 = processor.getSynthesiserBus (VardexAudioProcessor::filter1Left);
        auto* f2 = processor.getSynthesiserBus (VardexAudioProcessor::filter2Left);
        auto* sum = processor.getSynthesiserBus (VardexAudioProcessor::sumLeft);
        float p1 = 0.0f, p2 = 0.0f, sumError = 0.0f;
        for (int i = 0; i < block; ++i)
        {
            p1 = std::max (p1, std::abs (f1[i]));
            p2 = std::max (p2, std::abs (f2[i]));
            sumError = std::max (sumError, std::abs (sum[i] - (f1[i] + f2[i])));
        }
        EXPECT_EQ (p1 > 1e-3f, c.filter1Heard) << c.oscMix << " " << c.serial;
        EXPECT_EQ (p2 > 1e-3f, c.filter2Heard) << c.oscMix << " " << c.serial;
        EXPECT_LT (sumError, 1e-5f);
    }
}

TEST (VardexSynthesiser, EveryRackSourceHearsItsFilters)
{
    // The voices write only the bus pairs the racks read: whichever pairs the two racks
    // choose, the output must hold what those filters play. The racks are emptied, so
    // each passes its pair through unchanged.
    auto renderWith = [] (int rack1Source, int rack2Source)
    {
        Instrument instrument;
        setReal (instrument.processor, "o1Fm", 0.5f);  // oscillator A into both filters
        setReal (instrument.processor, "fTyp2", 2.0f); // filter 2 on (lowpass)
        for (int r = 0; r < 2; ++r)
        {
            auto& rack = instrument.processor.getEffectRack (r);
            for (int i = 0; i < rack.getNumEffects(); ++i)
                if (auto* effect = rack.getEffect (i))
                    effect->setEnabled (false);
        }
        instrument.processor.rack1Source = rack1Source;
        instrument.processor.rack2Source = rack2Source;
        instrument.render (0.1, { { 0, on (60) } });
        return instrument.left;
    };

    const auto filter1 = renderWith (2, 1);
    const auto filter2 = renderWith (3, 1);
    ASSERT_GT (peak (filter1, 0), 1.0e-2f);
    ASSERT_GT (peak (filter2, 0), 1.0e-2f);

    struct Case { int rack1Source, rack2Source; bool hearsFilter1, hearsFilter2; };
    const Case cases[] = {
        { 1, 1, true, true },  // rack 1 on the sum, rack 2 off
        { 2, 4, true, true },  // one filter a rack
        { 3, 3, true, true },
        { 1, 5, true, true },  // rack 2 in series after rack 1
        { 2, 5, true, false },
        { 3, 5, false, true },
        { 3, 4, false, true }, // filter 2 twice: through rack 1, then again through rack 2
    };
    for (const auto& c : cases)
    {
        const auto out = renderWith (c.rack1Source, c.rack2Source);
        const float twice = c.rack1Source == 3 && c.rack2Source == 4 ? 2.0f : 1.0f;
        float worst = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const float expected = (c.hearsFilter1 ? filter1[i] : 0.0f) + twice * (c.hearsFilter2 ? filter2[i] : 0.0f);
            worst = std::max (worst, std::abs (out[i] - expected));
        }
        EXPECT_LT (worst, 1.0e-5f) << "rack 1 source " << c.rack1Source << ", rack 2 source " << c.rack2Source;
    }
}

TEST (VardexSynthesiser, AGeneratorThatStopsLeavesItsSourceRowAtZero)
{
    // A matrix row may start reading a source at any block: while its generator is unused
    // the source must read as zeros, also after the generator has written it.
    Instrument instrument;
    auto& matrix = *instrument.processor.getPluginState().getModulationMatrixState();
    const int source = calvet::ModulationSource::adsr1, destination = calvet::ModulationDestination::filter1Cutoff;
    matrix.setRow (0, source, destination, matrix.getSourceNames()[source], matrix.getDestinationNames()[destination]);
    matrix.setRowEnabled (0, true);
    setReal (instrument.processor, "r1Am", 0.5f);
    instrument.render (0.05, { { 0, on (60) } });
    const float* row = instrument.processor.getSynthesiser().getSourceRow (8); // ADSR 1's row
    ASSERT_GT (*std::max_element (row, row + block), 0.0f);

    // The matrix tells the synthesiser that nothing reads ADSR 1 any more.
    auto& synth = instrument.processor.getSynthesiser();
    synth.modulationSourceUsageChanged (source, false, false);
    instrument.render (0.01);
    EXPECT_EQ (*std::max_element (row, row + block), 0.0f);
    EXPECT_EQ (*std::min_element (row, row + block), 0.0f);
}

TEST (VardexSynthesiser, MidiLearnAssignsAControllerToAParameter)
{
    Instrument instrument;
    auto& state = instrument.processor.getPluginState();
    auto* cutoff = state.getParameter ("cut");
    ASSERT_NE (cutoff, nullptr);

    state.parameterMenuItemSelected (cutoff, calvet::QuixAudioParameter::midiLearnItem);
    instrument.render (0.01, { { 0, juce::MidiMessage::controllerEvent (1, 20, 64) } });
    EXPECT_EQ (cutoff->learnedController.load(), 20);

    instrument.render (0.01, { { 0, juce::MidiMessage::controllerEvent (1, 20, 127) } });
    EXPECT_FLOAT_EQ (cutoff->getValue(), 1.0f);
    instrument.render (0.01, { { 0, juce::MidiMessage::controllerEvent (1, 21, 0) } });
    EXPECT_FLOAT_EQ (cutoff->getValue(), 1.0f); // another controller does not move it

    state.parameterMenuItemSelected (cutoff, calvet::QuixAudioParameter::midiUnlearnItem);
    instrument.render (0.01, { { 0, juce::MidiMessage::controllerEvent (1, 20, 0) } });
    EXPECT_EQ (cutoff->learnedController.load(), -1);
    instrument.render (0.01, { { 0, juce::MidiMessage::controllerEvent (1, 20, 0) } });
    EXPECT_FLOAT_EQ (cutoff->getValue(), 1.0f);
}

TEST (VardexSynthesiser, PolyphonyChangeOnTheAudioThreadIsOnlyRecorded)
{
    Instrument instrument;
    auto& synth = instrument.processor.getSynthesiser();
    auto& state = instrument.processor.getPluginState();
    const int before = synth.getNumVoices();

    // "Polyphony" learned to controller 7 and moved from inside the audio callback,
    // which runs on its own thread as in a host.
    state.parameterMenuItemSelected (state.getParameter ("nuVo"), calvet::QuixAudioParameter::midiLearnItem);
    std::thread audio ([&]
    {
        instrument.render (0.01, { { 0, juce::MidiMessage::controllerEvent (1, 7, 0) } });
        instrument.render (0.01, { { 0, juce::MidiMessage::controllerEvent (1, 7, 127) } });
    });
    audio.join();
    EXPECT_EQ (synth.getNumVoices(), before);
    EXPECT_EQ (synth.getPendingVoiceCount(), 24);

    synth.handlePendingVoiceCount(); // the message thread's turn
    EXPECT_EQ (synth.getNumVoices(), 24);
    EXPECT_EQ (synth.getPendingVoiceCount(), -1);

    // The message thread rebuilds at once.
    setReal (instrument.processor, "nuVo", 9.0f);
    EXPECT_EQ (synth.getNumVoices(), 9);

    // Each voice registers exactly one callback per voice parameter; the synthesiser adds
    // its own on the IDs it shares, and the processor its "LFO Osc Mode" ones.
    EXPECT_EQ (state.getParameter ("cut")->getNumValueCallbacks(), 9);
    EXPECT_EQ (state.getParameter ("l1Sp")->getNumValueCallbacks(), 10);
    EXPECT_EQ (state.getParameter ("l1Os")->getNumValueCallbacks(), 11);
}

TEST (VardexSynthesiser, WheelAutomationDuringAPolyphonyRebuildNeverWalksFreedVoices)
{
    Instrument instrument;
    auto& synth = instrument.processor.getSynthesiser();
    auto* modWheel = instrument.processor.getPluginState().getParameter ("mWheel");
    auto* pitchWheel = instrument.processor.getPluginState().getParameter ("pWheel");
    ASSERT_NE (modWheel, nullptr);
    ASSERT_NE (pitchWheel, nullptr);

    // Host automation of the wheels arrives on a thread of its own, outside the audio
    // callback, while the message thread rebuilds the voices again and again. The sanitizer
    // build turns a walk over a freed voice list into a failure; here the voices must end
    // up complete and playing.
    std::atomic<bool> running { true };
    std::thread automation ([&]
    {
        for (int i = 0; running.load(); ++i)
        {
            modWheel->setValueNotifyingHost ((float) (i % 128) / 127.0f);
            pitchWheel->setValueNotifyingHost ((float) (i % 100) / 99.0f);
        }
    });
    for (int i = 0; i < 40; ++i)
        setReal (instrument.processor, "nuVo", (float) (4 + i % 12));
    running = false;
    automation.join();

    EXPECT_EQ (synth.getNumVoices(), 4 + 39 % 12);
    instrument.render (0.05, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } });
    EXPECT_GT (juce::FloatVectorOperations::findMaximum (instrument.left.data(), (int) instrument.left.size()), 0.0f);
}

TEST (VardexSynthesiser, RebuildsStartedOnTwoThreadsAtOnceLeaveOneCompleteSetOfVoices)
{
    // A host thread sets "Polyphony" while the message thread's timer serves a change that
    // arrived on the audio thread: the two rebuilds must not interleave.
    Instrument instrument;
    auto& synth = instrument.processor.getSynthesiser();
    auto& state = instrument.processor.getPluginState();

    std::atomic<bool> running { true };
    std::thread timerThread ([&]
    {
        for (int i = 0; running.load(); ++i)
        {
            synth.requestVoiceCount (3 + i % 5); // not the audio thread: rebuilds at once
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 30; ++i)
        setReal (instrument.processor, "nuVo", (float) (10 + i % 6));
    running = false;
    timerThread.join();

    // Whatever count won, the voices and their callbacks are one consistent set.
    const int voices = synth.getNumVoices();
    EXPECT_GE (voices, 3);
    EXPECT_LE (voices, 15);
    EXPECT_EQ (state.getParameter ("cut")->getNumValueCallbacks(), voices);
    EXPECT_EQ (state.getParameter ("l1Sp")->getNumValueCallbacks(), voices + 1);
    EXPECT_EQ (state.getParameter ("l1Os")->getNumValueCallbacks(), voices + 2);
    instrument.render (0.05, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } });
    EXPECT_GT (juce::FloatVectorOperations::findMaximum (instrument.left.data(), (int) instrument.left.size()), 0.0f);
}

TEST (VardexSynthesiser, ReleaseTimeDoesNotDependOnTheSampleRate)
{
    double releaseSeconds[2] {};
    const double rates[] = { 44100.0, 96000.0 };
    for (int r = 0; r < 2; ++r)
    {
        VardexAudioProcessor processor;
        loadSawFrame (processor);
        processor.prepareToPlay (rates[r], block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.addEvent (on (60), 0);
        for (int i = 0; i < 40; ++i) { buffer.clear(); processor.processBlock (buffer, midi); midi.clear(); }
        midi.addEvent (off (60), 0);
        int blocks = 0;
        for (; blocks < 2000; ++blocks)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            midi.clear();
            if (buffer.getMagnitude (0, 0, block) == 0.0f)
                break;
        }
        releaseSeconds[r] = blocks * block / rates[r];
    }
    EXPECT_NEAR (releaseSeconds[0], releaseSeconds[1], 0.01);
}

TEST (VardexSynthesiser, FilterTypesShapeTheVoice)
{
    auto rmsWith = [] (float type, float cutoff, float slope)
    {
        Instrument instrument;
        setReal (instrument.processor, "fTyp", type);
        setReal (instrument.processor, "cut", cutoff);
        setReal (instrument.processor, "fSl", slope);
        setReal (instrument.processor, "fEAm", 0.0f);
        setReal (instrument.processor, "fTra", 0.0f); // no key tracking: the cutoff is the knob
        instrument.render (0.5, { { 0, on (69) } });
        double sum = 0.0;
        for (size_t i = 12000; i < instrument.left.size(); ++i)
            sum += (double) instrument.left[i] * instrument.left[i];
        return 10.0 * std::log10 (sum / (double) (instrument.left.size() - 12000) + 1e-20);
    };

    const double open = rmsWith (1.0f, 1000.0f, 1.0f); // "Off"
    struct Case { float type; float cutoff; float slope; double minDb, maxDb; const char* what; };
    const Case cases[] = {
        { 2.0f, 100.0f, 1.0f, -60.0, -15.0, "lowpass far below the note" },
        { 2.0f, 100.0f, 2.0f, -120.0, -30.0, "24 dB lowpass cuts deeper" },
        { 3.0f, 60.0f, 1.0f, -3.0, 3.0, "highpass far below passes" },
        { 6.0f, 100.0f, 2.0f, -80.0, -15.0, "analog lowpass" },
        { 7.0f, 60.0f, 2.0f, -4.0, 3.0, "analog highpass far below passes" },
        { 5.0f, 440.0f, 1.0f, -40.0, -1.0, "notch on the fundamental" },
    };
    for (const auto& c : cases)
    {
        const double db = rmsWith (c.type, c.cutoff, c.slope) - open;
        EXPECT_GE (db, c.minDb) << c.what;
        EXPECT_LE (db, c.maxDb) << c.what;
    }
}

// The synthesiser runs the voices' filters side by side (several voices in one loop); each
// voice must sound exactly as when it renders alone, whatever the filter types, slopes,
// modulation and note timing.
TEST (VardexSynthesiser, FiltersRunTogetherGiveEachVoiceItsOwnSamples)
{
    namespace S = calvet::ModulationSource;
    namespace D = calvet::ModulationDestination;
    struct Case { float type1, slope1, type2, slope2; bool modulated; const char* what; };
    // Types: 1 "Off", 2..5 state-variable, 6 and 7 ladder; slopes 1 "12", 2 "24".
    const Case cases[] = {
        { 2.0f, 2.0f, 6.0f, 2.0f, false, "state-variable then ladder" },
        { 6.0f, 2.0f, 2.0f, 2.0f, true,  "ladder then state-variable, modulated" },
        { 6.0f, 1.0f, 7.0f, 2.0f, true,  "two ladders, modulated" },
        { 3.0f, 1.0f, 5.0f, 2.0f, true,  "two state-variable filters, modulated" },
        { 7.0f, 2.0f, 1.0f, 1.0f, false, "one ladder" },
        { 4.0f, 2.0f, 1.0f, 1.0f, true,  "one state-variable filter, modulated" },
        { 1.0f, 1.0f, 6.0f, 1.0f, true,  "second filter only" },
        { 3.0f, 1.0f, 5.0f, 2.0f, false, "highpass then notch, settling" },
        { 4.0f, 2.0f, 2.0f, 1.0f, false, "bandpass then lowpass, settling" },
    };

    auto renderWith = [] (const Case& c, bool together, std::vector<float>& left, std::vector<float>& right)
    {
        Instrument instrument;
        auto& p = instrument.processor;
        p.getSynthesiser().setFiltersRunTogether (together);
        setReal (p, "nuVo", 6.0f);
        setReal (p, "fTyp", c.type1);
        setReal (p, "fSl", c.slope1);
        setReal (p, "fTyp2", c.type2);
        setReal (p, "fSl2", c.slope2);
        // Cutoffs that key tracking and the filter envelopes move apart from voice to voice.
        setReal (p, "cut", 700.0f);
        setReal (p, "cut2", 1500.0f);
        setReal (p, "fRes", 0.7f);
        setReal (p, "fRes2", 0.5f);
        setReal (p, "fEAm", 0.3f);
        setReal (p, "f2EAm", -0.2f);
        setReal (p, "fDr", 0.6f);
        setReal (p, "spa2", 0.4f);
        if (c.modulated)
        {
            auto& matrix = *p.getPluginState().getModulationMatrixState();
            auto route = [&] (int row, int source, int destination, float amount)
            {
                matrix.setRow (row, source, destination, matrix.getSourceNames()[source], matrix.getDestinationNames()[destination]);
                matrix.setRowEnabled (row, true);
                setReal (p, "r" + juce::String (row + 1) + "Am", amount);
            };
            route (0, S::lfo1, D::filter1Cutoff, 0.3f);
            route (1, S::modEnvelope1, D::filter2Cutoff, 0.4f);
            route (2, S::lfo2, D::filter1Resonance, 0.5f);
            route (3, S::lfo1, D::filter2Resonance, 0.5f);
            setReal (p, "m1Trig", 2.0f);
        }
        // Notes start and end inside blocks, so voices render spans of different places
        // and lengths, and one is released while the others hold.
        instrument.render (0.4, { { 0, on (48) }, { 100, on (55) }, { 357, on (60) }, { 1000, on (64) },
                                  { 5000, off (55) }, { 9001, on (67) }, { 12000, on (72) } });
        left = instrument.left;
        right = instrument.right;
    };

    for (const auto& c : cases)
    {
        std::vector<float> aloneLeft, aloneRight, togetherLeft, togetherRight;
        renderWith (c, false, aloneLeft, aloneRight);
        renderWith (c, true, togetherLeft, togetherRight);
        EXPECT_GT (peak (aloneLeft), 0.01f) << c.what;
        EXPECT_TRUE (aloneLeft == togetherLeft && aloneRight == togetherRight) << c.what;
    }
}

} // namespace VardexSynthesiserTests

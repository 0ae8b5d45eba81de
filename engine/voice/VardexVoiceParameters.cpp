/*
 * Ties one voice to the plugin's parameters: it attaches the envelope shapes and wavetables first,
 * then registers one callback per parameter id. Each callback turns a control value into the form
 * rendering reads, such as a linear gain, a note number, a flag or a ramp target, so the
 * conversions run when a parameter changes and not per sample. Callbacks registered with callNow
 * set also run once during registration, which fills the voice with current settings; the others
 * leave their target untouched until the parameter next changes.
 */
#include "engine/voice/VardexVoice.h"
#include "core/PluginState.h"
#include "core/Utilities.h"
#include <algorithm>
#include <cmath>

using namespace calvet;

namespace
{
// Converts decibels to linear gain: 0 gives 1, 20 gives 10 and -6 gives about 0.501. The result
// never reaches zero for an ordinary negative level, so a caller that wants silence has to test
// for it.
float decibels (float x) { return (float) std::pow (10.0, (double) x * 0.05); }
}

// The callbacks keep this, or references to members, after the function returns, so they are valid
// only while the voice exists at the same address. Loop indices are captured by value because the
// loop variables are gone by the time a callback runs later.
void VardexVoice::connectParameters (PluginState& state)
{
    // Kept as a plain pointer: the voice refers to the shape without owning it, and the amplitude
    // envelope is given the same one.
    amplitudeShape = state.getEnvelopeStages ("maEn");
    amplitudeEnvelope.setModel (amplitudeShape);

    static const char* const expressionShapes[] = { "ex1Sh", "ex2Sh", "ex3Sh", "ex4Sh", "ex5Sh", "ex6Sh", "ex7Sh", "ex8Sh" };
    for (int j = 0; j < numExpressionSources; ++j)
        expressions[j].setCurve (state.getEnvelopeStages (expressionShapes[j]));

    // The cast yields null when the stored wavetable is of another type, and that null is what the
    // oscillator then receives.
    oscillators[0].attachWavetable (dynamic_cast<MultiBandlimitedWavetable*> (state.getWavetable ("o1Tab")));
    oscillators[1].attachWavetable (dynamic_cast<MultiBandlimitedWavetable*> (state.getWavetable ("o2Tab")));
    lfoBlock.attachWave1 (state.getWavetable ("l1Wa"));
    lfoBlock.attachWave2 (state.getWavetable ("l2Wa"));
    lfoBlock.attachWave3 (state.getWavetable ("l3Wa"));
    lfoBlock.attachWave4 (state.getWavetable ("l4Wa"));

    // The id pointer often comes from a temporary string, so it is good only until the call to add
    // ends.
    auto add = [&state] (const char* id, bool callNow, std::function<void (float)> callback)
    {
        state.addParameterCallback (id, std::move (callback), callNow);
    };

    // Oscillators A and B: the same twelve settings each.
    static const char* const oscillatorIds[2][12] = {
        { "o1Mor", "o1Vo", "o1De", "o1Sp", "osRt", "osPit", "o1Pa", "o1Le", "o1In", "o1On", "o1Ph", "o1Fm" },
        { "o2Mor", "o2Vo", "o2De", "o2Sp", "o2Rt", "o2pit", "o2Pa", "o2Le", "o2In", "o2On", "o2Ph", "o2Fm" } };

    for (int o = 0; o < 2; ++o)
    {
        // Capturing osc by reference binds to the member oscillator, not to this local name, so
        // the callbacks stay usable after the loop iteration ends.
        auto& osc = oscillators[o];
        // Columns are picked by position below, so both rows must keep the same order. The ids are
        // spelled out because they follow no common prefix: "osPit" pairs with "o2pit".
        const auto* ids = oscillatorIds[o];
        // The per-unison arrays keep their saved values until the user moves the knob,
        // so these writers are not called at registration.
        add (ids[0], false, [&osc] (float x) { std::fill (osc.wavePositionArray, osc.wavePositionArray + 16, x); });
        add (ids[1], true, [&osc] (float x) { osc.setNumVoices (nearest (x)); });
        add (ids[2], false, [&osc] (float x) { osc.setDetune ((double) x); });
        add (ids[3], false, [&osc] (float x) { osc.setStereoSpread (x); });
        add (ids[4], true, [this, o] (float x) { (o == 0 ? oscARetrigger : oscBRetrigger) = x != 0.0f; });
        add (ids[5], false, [&osc] (float x) { std::fill (osc.noteOffsetArray, osc.noteOffsetArray + 16, x); });
        add (ids[6], true, [&osc] (float x) { osc.panSetting = x; });
        // Levels at or below -46 dB become exact silence; just above that the gain is about 0.005.
        // The value goes to all 16 unison slots, whatever the current voice count.
        add (ids[7], false, [&osc] (float x)
             { std::fill (osc.levelArray, osc.levelArray + 16, x > -46.0f ? decibels (x) : 0.0f); });
        add (ids[8], true, [this, o] (float x) { (o == 0 ? oscAInverted : oscBInverted) = x != 0.0f; });
        add (ids[9], true, [this, o] (float x)
             {
                 (o == 0 ? oscAEnabled : oscBEnabled) = x != 0.0f;
                 // Either switch resets both oscillators, so A and B restart together even when
                 // only one was toggled. This happens on switching off and at registration too.
                 oscillators[0].resetPhases();
                 oscillators[1].resetPhases();
             });
        add (ids[10], false, [&osc] (float x) { osc.setPhase ((double) x); });
        add (ids[11], true, [this, o] (float x) { (o == 0 ? oscAFilterMix : oscBFilterMix) = x; });
    }

    add ("o2Mamt", true, [this] (float x) { fmAmount = x; });

    add ("suOn", true, [this] (float x) { subEnabled = x != 0.0f; });
    // Steps of one octave downwards around 5: 5 gives 0, 6 gives -12 and 4 gives +12 semitones.
    add ("suOc", true, [this] (float x) { subOctaveOffset = (x - 5.0f) * -12.0f; });
    add ("suDr", true, [this] (float x) { subDrive.setDrive (1.0f + 2.0f * x); });
    // Unlike the oscillator levels there is no cut to zero here: -46 dB still leaves a gain of
    // about 0.005.
    add ("suLe", true, [this] (float x) { subLevel.setTarget (decibels (x)); });
    add ("subFm", true, [this] (float x) { subFilterMix = x; });

    add ("noLe", true, [this] (float x) { sampleLevel.setTarget (decibels (x)); });
    add ("noOn", true, [this] (float x) { sampleEnabled = x != 0.0f; });
    add ("noCol", true, [this] (float x)
         {
             // Maps 0 to 1 onto notes 0 to 120, so 0.5 gives note 60. The note is stored for the
             // renderer as well as sent to the filter.
             sampleColourNote = 120.0f * x;
             colourFilter.setCutoffNote (sampleColourNote);
         });
    add ("smCol", true, [this] (float x) { sampleColourEnabled = x != 0.0f; });
    add ("smKey", true, [this] (float x) { sampleKeyTracking = x != 0.0f; });
    add ("smLp", true, [this] (float x) { sampleLoop = x != 0.0f; });
    add ("smRt", true, [this] (float x) { samplePerVoice = x != 0.0f; });
    add ("smPt", true, [this] (float x) { samplePitch = x; });
    add ("noFm", true, [this] (float x) { sampleFilterMix = x; });

    // The amplitude envelope plays the drawn shape "maEn": these four have no envelope
    // of their own to set in the voice, and are registered so that a rebuild finds the
    // same callback lists as before.
    for (auto* id : { "envAtt", "envDec", "envSus", "envRel" })
        add (id, true, [] (float) {});

    for (int e = 0; e < 2; ++e)
    {
        auto& envelope = adsr[e];
        const juce::String prefix = e == 0 ? "e1" : "e2";
        add ((prefix + "At").toRawUTF8(), true, [&envelope] (float x) { envelope.setAttack (x); });
        add ((prefix + "De").toRawUTF8(), true, [&envelope] (float x) { envelope.setDecay (x); });
        add ((prefix + "Su").toRawUTF8(), true, [&envelope] (float x) { envelope.setSustainLevel (x); });
        add ((prefix + "Re").toRawUTF8(), true, [&envelope] (float x) { envelope.setRelease (x); });
    }

    for (int k = 0; k < 4; ++k)
    {
        const juce::String l = "l" + juce::String (k + 1);
        // LFOs 2 and 3 register their bipolar switch before their phase.
        const bool bipolarFirst = k == 1 || k == 2;

        // Turns a frequency in Hz into a note number: 440 gives 69 and 220 gives 57.
        add ((l + "Sp").toRawUTF8(), true, [this, k] (float x)
             { lfoSpeedNote[k] = (float) (12.0 * std::log2 ((double) x * (double) (1.0f / 440.0f)) + 69.0); });
        add ((l + "Ga").toRawUTF8(), true, [this, k] (float x) { lfoBlock.levels[k] = x; });
        add ((l + "Re").toRawUTF8(), true, [this, k] (float x) { lfoRetrigger[k] = x != 0.0f; });

        // Both arrays are written together, so a knob move changes the present phase as well as
        // the stored start phase.
        auto phase = [this, k] (float x) { lfoBlock.phases[k] = x; lfoBlock.startPhases[k] = x; };
        auto bipolar = [this, k] (float x) { lfoBlock.bipolar[k] = x; };
        if (bipolarFirst)
        {
            add ((l + "Bi").toRawUTF8(), true, bipolar);
            add ((l + "Ph").toRawUTF8(), true, phase);
        }
        else
        {
            add ((l + "Ph").toRawUTF8(), true, phase);
            add ((l + "Bi").toRawUTF8(), true, bipolar);
        }

        // Octaves count downwards from 3: 3 gives 0, 4 gives -12 and 2 gives +12 semitones.
        add ((l + "Oc").toRawUTF8(), true, [this, k] (float x) { lfoOctave[k] = (x - 3.0f) * -12.0f; });
        // An exponential curve from about 1 at x = 0 down to 0 at x = 1; halfway it is already
        // near 0.0099, since 10000 to the power 0.5 is 100.
        add ((l + "Sm").toRawUTF8(), true, [this, k] (float x)
             { lfoBlock.smoothing[k] = (float) ((std::pow (10000.0, 1.0 - (double) x) - 1.0) * 0.00010001); });
        add ((l + "Os").toRawUTF8(), true, [this, k] (float x) { lfoOscMode[k] = x != 0.0f; });
    }

    add ("spa2", true, [this] (float x)
         {
             // One knob sets both amounts, and at least one of them is always full. At 0 the pair
             // is serial 0, parallel 1; at 0.5 both are 1; at 0.75 serial stays 1 while parallel
             // falls to 0.5; at 1 parallel is 0. Without the clamp, a value outside the range
             // would make one amount negative.
             const float v = juce::jlimit (0.0f, 1.0f, x);
             serialAmount.setTarget (2.0f * std::min (v, 0.5f));
             parallelAmount.setTarget (2.0f * std::min (1.0f - v, 0.5f));
         });

    static const char* const filterIds[2][12] = {
        { "fDr", "fTra", "cut", "fRes", "fSl", "fTyp", "fEAm", "fAtt", "fHol", "fDecay", "fSus", "fRel" },
        { "fDr2", "fTra2", "cut2", "fRes2", "fSl2", "fTyp2", "f2EAm", "f2Att", "f2Hol", "f2Decay", "f2Sus", "f2Rel" } };

    for (int f = 0; f < 2; ++f)
    {
        const auto* ids = filterIds[f];
        auto& settings = filters[f];
        auto& envelope = filterEnvelope[f];

        add (ids[0], true, [this, f] (float x)
             {
                 // The two filter kinds have separate drive stages with different ranges: a full
                 // knob gives 5 here and 11 in the ladder. Both are set whichever type is
                 // selected, so a type change finds the drive up to date.
                 filterDrive[f].setDrive (1.0f + 4.0f * x);
                 ladder[f].setDrive (1.0f + 10.0f * x);
             });
        add (ids[1], true, [&settings] (float x) { settings.keyTrack = x; });
        // Hz to note number, with 440 giving about 69. The floor of 0.001 keeps the logarithm
        // finite when the input is zero or negative.
        add (ids[2], true, [&settings] (float x)
             { settings.cutoffNote.setTarget ((float) (12.0 * std::log2 ((double) std::max (x, 1.0e-3f)) - 36.3763)); });
        // During registration the resonance, slope and type setters run in this order, so the
        // first two see the type held before this filter's own type is applied.
        add (ids[3], true, [this, f] (float x) { setFilterResonance (f, x); });
        add (ids[4], true, [this, f] (float x) { setFilterSlope (f, x); });
        add (ids[5], true, [this, f] (float x) { setFilterType (f, x); });
        add (ids[6], true, [&settings] (float x) { settings.envelopeAmount = x; });
        // Each stage value is held twice, in the settings and in the envelope itself. Change both
        // together, or the two copies will disagree.
        add (ids[7], true, [&settings, &envelope] (float x) { settings.attack = x; envelope.setAttack (x); });
        add (ids[8], true, [&settings, &envelope] (float x) { settings.hold = x; envelope.setHold (x); });
        add (ids[9], true, [&settings, &envelope] (float x) { settings.decay = x; envelope.setDecay (x); });
        add (ids[10], true, [&settings, &envelope] (float x) { settings.sustain = x; envelope.setSustainLevel (x); });
        add (ids[11], true, [&settings, &envelope] (float x) { settings.release = x; envelope.setRelease (x); });
    }

    for (int j = 0; j < 3; ++j)
    {
        const juce::String id = "m" + juce::String (j + 1) + "Trig";
        // Shifts the choice down by one: 1 is stored as 0, and 0 as -1.
        add (id.toRawUTF8(), true, [this, j] (float x) { modEnvPerVoice[j] = nearest (x) - 1; });
    }

    add ("vel", true, [this] (float x) { velocityEnabled = x != 0.0f; });
    // Keeps the curve strictly between 0 and 1: an input of 0 is stored as 0.005 and 1 as 0.999.
    add ("velC", true, [this] (float x) { velocityCurve = juce::jlimit (0.005f, 0.999f, x); });
    add ("vol", true, [this] (float x) { volumeGain = decibels (x); });
}

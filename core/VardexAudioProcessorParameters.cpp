// Registration of every host parameter, in host-index order, together with the
// other objects the plug-in state keeps by ID. Hosts address parameters by index and
// saved projects name them by ID, so neither the order nor any ID may change.

#include "core/VardexAudioProcessor.h"
#include "core/ParameterIDs.h"
#include "core/ParameterType.h"
#include "core/TypedParameters.h"
#include "engine/modulation/ModulationNames.h"
#include "engine/wavetable/BandlimitedWavetable.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "effects/EffectRackOrder.h"

using namespace calvet;
namespace ids = ParameterIDs;

// Builds the plug-in's parameter set in the plug-in state, along with the texts, arrays,
// wavetables and envelope shapes saved beside it. The choice lists filled here are handed to the
// list parameters that createParameters, createEffectParameters and createGlobalParameters
// register. createParameters first makes sure a modulation matrix exists, because parameters are
// tied to numbered matrix destinations as they are added, and it then runs createEffectParameters
// once per rack. createGlobalParameters ties parameters to the matrix without making one, so the
// matrix has to be there before it runs. The state loading code later finds these objects by the
// IDs given here, in places by building the ID text itself.
void VardexAudioProcessor::createItemLists()
{
    // A list parameter selects an entry by number, and the defaults used below count from 1: 2.0
    // for filter 1 is "Lowpass", and 3.0 for an EQ band is "Peak", the last of three. Inserting or
    // reordering entries would therefore make an existing number mean another choice.
    filterTypes = { "Off", "Lowpass", "Highpass", "Bandpass", "Notch", "Analog Lowpass", "Analog Highpass" };
    filterSlopes = { "12", "24" };
    arpeggiatorModes = { "Played", "Up", "Down", "Up - Down", "Down - Up" };
    reverbTypes = { "Plate", "Room", "Convolution" };
    compressorModes = { "Analog", "Digital" };
    compressorKnees = { "Soft", "Hard" };
    envelopeTriggers = { "First Note", "Every Note" };
    createModulationAmountIds();
    rack1Sources = { "Filter 1 + 2", "Filter 1", "Filter 2" };
    rack2Sources = { "None", "Filter 1 + 2", "Filter 1", "Filter 2", "Effect Rack 1" };
    oscillatorBModulations = { "---", "FM From A", "RM From A", "AM From A" };
    eqBandTypes = { "Lowpass", "Highpass", "Peak" };
    distortionTypes = { "Bit Crusher", "Hard Clip", "Overdrive" };
    subWaves.clear();
}

void VardexAudioProcessor::createModulationAmountIds()
{
    // Row numbers in the IDs start at 1 while the list starts at 0, so entry 0 is "r1Am" and entry
    // 47 is "r48Am". matrixRowChanged relies on this when it looks up a row's amount with its
    // zero-based rowIndex.
    for (int row = 1; row <= 48; ++row)
        modulationAmountIds.add ("r" + juce::String (row) + "Am");
}

//==============================================================================
namespace
{
/** Registers a parameter (its host index is the number registered before it) and,
    when a destination above 0 is given, makes it that modulation destination. */
void add (PluginState& state, QuixAudioParameter* parameter, int destination = 0)
{
    // The parameter goes into the state before it is tied to the matrix, and the pointer is still
    // used after the hand-over. A destination of 0, the default, means the parameter gets no
    // destination number here.
    state.addParameter (parameter);
    if (destination > 0)
        parameter->setModulationDestination (state.getModulationMatrixState(), destination);
}

void addUnisonArrays (PluginState& state, std::initializer_list<const char*> arrayIds)
{
    // One value per unison voice, saved in hundredths: note offset, detune, phase and
    // wavetable position at 0, pan centred, level at 0.71.
    const float initial[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.71f };
    // The position in the ID list picks the start value, so callers must pass the IDs in the order
    // of the values above and no more than six of them. For oscillator A the fifth ID, o1Pnar,
    // starts at 0.5 and the sixth, o1Lar, at 0.71. The 16 values in each array match the 16 voices
    // the voice parameters allow.
    int i = 0;
    for (auto* id : arrayIds)
        state.addFloatArrayParameter (std::make_unique<FloatArrayParameter> (id, 16, initial[i++], false));
}

void addEnvelopeShape (PluginState& state, const char* id, int shape, bool withLookupTable)
{
    state.addEnvelopeStages (std::make_unique<EnvelopeStages> (id, shape, withLookupTable));
}

void addWave (PluginState& state, const char* id, bool multiFrame)
{
    // The choice of class must suit how restoreEditedWaves refills the table: the oscillator
    // tables, made with true, take a set of frames through setFromWaves, while the LFO waves, made
    // with false, take one flat array through setData.
    if (multiFrame)
        state.addWavetable (std::make_unique<MultiBandlimitedWavetable> (id));
    else
        state.addWavetable (std::make_unique<BandlimitedWavetable> (id, 4096));
}
} // namespace

//==============================================================================
void VardexAudioProcessor::createParameters()
{
    auto& state = pluginState;

    // This has to come before the first parameter with a destination, since add passes the matrix
    // on at that moment. A matrix that already exists is kept, so its rows and its processor are
    // left alone.
    if (state.getModulationMatrixState() == nullptr)
    {
        auto matrix = std::make_unique<ModulationMatrixState> (createModulationSourceNameList(), createModulationDestinationNameList());
        // The processor is set while this function still owns the matrix; after the move below,
        // the local pointer no longer holds it.
        matrix->setProcessor (this);
        state.setModulationMatrixState (std::move (matrix));
    }

    state.addStringParameter (ids::exp, "Factory");
    state.addStringParameter (ids::pres, "Init");
    state.addStringParameter (ids::sampLoc, {});
    // "---" is the marker for no sample: requestStoredSample compares this text with it and clears
    // the sample source on a match, without looking at the stored location.
    state.addStringParameter (ids::samNa, "---");

    // Values of a loaded multi-sample instrument.
    add (state, new OnOffParameter (ids::smGlowmere, "Glowmere2", false));
    // The numbers after the name are default, minimum, maximum and step, with 0 for no step.
    // loadInstrumentPreset stores the preset's own values here and turns them into notes itself: a
    // start of 0.4 times 60 gives note 24, and a range of 0.25 times 12 gives 3.
    add (state, new QuixAudioParameter (ids::smStar, "sampleStart", 0.4f, 0.0f, 1.0f, 0.0f, 1.0f));
    add (state, new QuixAudioParameter (ids::smRan, "sampleRange", 0.25f, 0.0f, 1.0f, 0.0f, 1.0f));

    for (auto* id : { ids::exp1S, ids::exp2S, ids::exp3S, ids::exp4S, ids::exp5S, ids::exp6S, ids::exp7S, ids::exp8S })
        state.addStringParameter (id, "---");

    for (auto* id : { ids::ex1Sh, ids::ex2Sh, ids::ex3Sh, ids::ex4Sh, ids::ex5Sh, ids::ex6Sh, ids::ex7Sh, ids::ex8Sh })
        addEnvelopeShape (state, id, 6, true);

    // Each array holds a hand-edited LFO wave. After a load, restoreEditedWaves copies it into the
    // matching wave (l1Edit into l1Wa), but only when the matching edit string says the wave was
    // edited.
    for (auto* id : { ids::l1Edit, ids::l2Edit, ids::l3Edit, ids::l4Edit })
        state.addFloatArrayParameter (std::make_unique<FloatArrayParameter> (id, 2048, 0.0f, true));

    // These do the same for the two oscillators, whose edited tables consist of several frames:
    // o1Ew refills o1Tab and o2Ew refills o2Tab.
    state.addMultiFloatArrayParameter (std::make_unique<MultiFloatArrayParameter> (ids::o1Ew));
    state.addMultiFloatArrayParameter (std::make_unique<MultiFloatArrayParameter> (ids::o2Ew));

    for (auto* id : { ids::l1WEdit, ids::l2WEdit, ids::l3WEdit, ids::l4WEdit, ids::o1Ed, ids::o2Ed })
    {
        // "0", like an empty text, means not edited; other text counts as an edit. Starting at "0"
        // keeps restoreEditedWaves from overwriting a table with an array that nobody has drawn.
        state.addStringParameter (id, "0");
        // The processor listens so that stringParameterChanged can mark the matching wave as
        // edited as soon as a load brings in its edit string. That mark is what keeps the wave out
        // of the state's own table loads, so an ID left out of this loop would lose that
        // protection.
        state.addStringParameterListener (id, this);
    }

    addWave (state, ids::o1Tab, true);

    // Oscillator A
    add (state, new OnOffParameter (ids::o1On, "Osc1 On", true));
    // The last number is the modulation destination, which is independent of the registration
    // order: oscillator A uses 5 to 12 once each, with pitch at 5 although it is registered later
    // than position at 6.
    add (state, new PercentParameter (ids::o1Mor, "Osc1 WT Position", 0.0f), 6);
    // updateLegacyParameterValue depends on this range of 1 to 16. An old value for 4 voices out
    // of 8 is 3/7; times 7 minus 0.499 gives 2.501, which rounds to 3, and 3/15 = 0.2 is 4 voices
    // on the present range. Changing the maximum means changing that conversion and the length of
    // the unison arrays too.
    add (state, new QuixAudioParameter (ids::o1Vo, "Osc1 Voices", 1.0f, 1.0f, 16.0f, 1.0f, 1.0f));
    add (state, new PercentParameter (ids::o1De, "Osc1 Detune", 0.0f, 0.0f, 1.0f, 0.0f, 0.6f), 10);
    add (state, new PercentParameter (ids::o1Sp, "Osc1 Stereo Spread", 0.0f), 11);
    add (state, new OnOffParameter (ids::osRt, "Osc1 Retrigger", true));
    // Whole steps from -48 to 48, the same range matrixRowChanged gives the amount of a matrix row
    // aimed at an oscillator's pitch.
    add (state, new QuixAudioParameter (ids::osPit, "Osc1 Pitch", 0.0f, -48.0f, 48.0f, 1.0f, 1.0f), 5);
    add (state, new QuixAudioParameter (ids::o1Pa, "Osc1 Pan", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f), 8);
    add (state, new DecibelsParameter (ids::o1Le, "Osc1 Level", -3.0f, -46.0f, 0.0f), 7);
    add (state, new OnOffParameter (ids::o1In, "Osc1 Invert", false));
    add (state, new PercentParameter (ids::o1Ph, "Osc1 Phase", 0.0f), 9);
    add (state, new MixParameter (ids::o1Fm, "Osc1 Filter1/Filter2", 0.0f), 12);

    addUnisonArrays (state, { ids::o1Oar, ids::o1Dar, ids::o1Par, ids::o1War, ids::o1Pnar, ids::o1Lar });
    addWave (state, ids::o2Tab, true);

    // Oscillator B
    add (state, new OnOffParameter (ids::o2On, "Osc2", false));
    // Oscillator B repeats A's layout with destinations 13 to 21. It has one more than A because
    // its modulation amount takes 20, which pushes the filter mix to 21.
    add (state, new PercentParameter (ids::o2Mor, "Osc2 WT Position", 0.0f), 14);
    add (state, new QuixAudioParameter (ids::o2Vo, "Osc2 Voices", 1.0f, 1.0f, 16.0f, 1.0f, 1.0f));
    add (state, new PercentParameter (ids::o2De, "Osc2 Detune", 0.0f, 0.0f, 1.0f, 0.0f, 0.6f), 18);
    add (state, new PercentParameter (ids::o2Sp, "Osc2 Stereo Spread", 0.0f), 19);
    add (state, new OnOffParameter (ids::o2Rt, "Osc2 Retrigger", true));
    add (state, new QuixAudioParameter (ids::o2pit, "Osc2 Pitch", 0.0f, -48.0f, 48.0f, 1.0f, 1.0f), 13);
    add (state, new QuixAudioParameter (ids::o2Pa, "Osc2 Pan", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f), 16);
    add (state, new DecibelsParameter (ids::o2Le, "Osc2 Level", -3.0f, -46.0f, 0.0f), 15);
    add (state, new OnOffParameter (ids::o2In, "Osc2 Invert", false));
    add (state, new PercentParameter (ids::o2Ph, "Osc2 Phase", 0.0f), 17);
    add (state, new MixParameter (ids::o2Fm, "Osc2 Filter1/Filter2", 0.0f), 21);
    add (state, new PercentParameter (ids::o2Mamt, "FM Amount", 0.0f), 20);
    // The default of 1.0 selects "---", so oscillator B starts with none of the three modulations
    // from A chosen.
    add (state, new StringListParameter (ids::o2MTy, "Not Used", 1.0f, oscillatorBModulations, 24));

    addUnisonArrays (state, { ids::o2Oar, ids::o2Dar, ids::o2Par, ids::o2War, ids::o2Pnar, ids::o2Lar });

    // Sub oscillator and sample source
    add (state, new DecibelsParameter (ids::suLe, "Sub Level", -3.0f, -46.0f, 0.0f), 45);
    add (state, new OnOffParameter (ids::suOn, "SubOn", false));
    add (state, new QuixAudioParameter (ids::suOc, "Sub Octave", 5.0f, 0.0f, 9.0f, 1.0f, 1.0f));
    // createItemLists leaves this list empty, which is why the default is 0 here while the other
    // list parameters start at 1 or higher.
    add (state, new StringListParameter (ids::suWa, "Not Used", 0.0f, subWaves, 24));
    add (state, new PercentParameter (ids::suDr, "Sub Overdrive", 0.0f), 46);
    add (state, new MixParameter (ids::subFm, "Sub Filter1/Filter2", 0.0f), 47);
    add (state, new PercentParameter (ids::noCol, "Samp Color", 0.5f), 48);
    add (state, new DecibelsParameter (ids::noLe, "Samp Level", 0.0f, -46.0f, 3.0f), 49);
    // When a musician picks a sample, keepLoadedSample sets this to 1 once the audio is in. A load
    // through loadSample leaves the switch as it was.
    add (state, new OnOffParameter (ids::noOn, "SampleOn", false));
    add (state, new MixParameter (ids::noFm, "Samp Filter1/Filter2", 0.0f), 50);
    add (state, new OnOffParameter (ids::smCol, "Colour On", false));
    add (state, new OnOffParameter (ids::smKey, "Samp KeyTracking", true));
    add (state, new OnOffParameter (ids::smLp, "Loop Mode", false));
    add (state, new OnOffParameter (ids::smRt, "Retrig every note", true));
    add (state, new QuixAudioParameter (ids::smPt, "Samp Pitch", 0.0f, -24.0f, 24.0f, 1.0f, 1.0f));

    // Shape and time parameters are saved separately and can disagree. After a load, stateLoaded
    // calls setAmpEnvelopeParametersFromShape, so for the amplitude envelope the shape decides and
    // the loaded parameter values give way.
    addEnvelopeShape (state, ids::maEn, 0, false);

    // Amplitude envelope, ADSR 1 and 2
    add (state, new SecondsParameter (ids::envAtt, "Attack", 0.01f, 0.0f, 8.0f), 1);
    add (state, new SecondsParameter (ids::envDec, "Decay", 0.2f, 0.0f, 8.0f), 2);
    add (state, new PercentParameter (ids::envSus, "Sustain", 1.0f), 3);
    add (state, new SecondsParameter (ids::envRel, "Release", 1.0f, 0.0f, 8.0f), 4);

    const char* const adsrIds[2][4] = { { ids::e1At, ids::e1De, ids::e1Su, ids::e1Re }, { ids::e2At, ids::e2De, ids::e2Su, ids::e2Re } };
    // Registers all four stages of E1 before those of E2, so each E2 parameter sits four host
    // indices after its E1 counterpart.
    for (int n = 0; n < 2; ++n)
    {
        const juce::String prefix ("E" + juce::String (n + 1) + " ");
        // The minimum is 0.0001 instead of 0, for the sustain as well, unlike the amplitude and
        // filter envelopes, whose limits reach 0.
        add (state, new SecondsParameter (adsrIds[n][0], prefix + "Attack", 0.05f, 0.0001f, 10.0f));
        add (state, new SecondsParameter (adsrIds[n][1], prefix + "Decay", 0.2f, 0.0001f, 10.0f));
        add (state, new PercentParameter (adsrIds[n][2], prefix + "Sustain", 0.9f, 0.0001f, 1.0f));
        add (state, new SecondsParameter (adsrIds[n][3], prefix + "Release", 0.2f, 0.0001f, 10.0f));
    }

    for (auto* id : { ids::mEn1, ids::mEn2, ids::mEn3, ids::mEn4 })
        addEnvelopeShape (state, id, 4, false);

    // 2.0 selects the second entry, "Every Note".
    add (state, new StringListParameter (ids::m1Trig, "Mod1 Trigger", 2.0f, envelopeTriggers, 10));
    add (state, new StringListParameter (ids::m2Trig, "Mod2 Trigger", 2.0f, envelopeTriggers, 10));
    add (state, new StringListParameter (ids::m3Trig, "Mod3 Trigger", 2.0f, envelopeTriggers, 10));

    for (auto* id : { ids::l1Wa, ids::l2Wa, ids::l3Wa, ids::l4Wa })
        addWave (state, id, false);

    // LFOs 1 to 4: speed, gain, sync, bipolar, phase, retrigger, oscillator mode, octave, smooth
    const char* const lfoIds[4][9] = {
        { ids::l1Sp, ids::l1Ga, ids::l1Fr, ids::l1Bi, ids::l1Ph, ids::l1Re, ids::l1Os, ids::l1Oc, ids::l1Sm },
        { ids::l2Sp, ids::l2Ga, ids::l2Fr, ids::l2Bi, ids::l2Ph, ids::l2Re, ids::l2Os, ids::l2Oc, ids::l2Sm },
        { ids::l3Sp, ids::l3Ga, ids::l3Fr, ids::l3Bi, ids::l3Ph, ids::l3Re, ids::l3Os, ids::l3Oc, ids::l3Sm },
        { ids::l4Sp, ids::l4Ga, ids::l4Fr, ids::l4Bi, ids::l4Ph, ids::l4Re, ids::l4Os, ids::l4Oc, ids::l4Sm },
    };
    // Nine parameters are registered per LFO, one LFO after the other, so the same control of the
    // next LFO lies nine host indices further on. The column order in lfoIds must match the uses
    // of lfo[0] to lfo[8] below; swapping two columns would register an ID with the wrong type and
    // range.
    for (int n = 0; n < 4; ++n)
    {
        const juce::String prefix ("LFO" + juce::String (n + 1) + " ");
        const auto* lfo = lfoIds[n];
        add (state, new QuixAudioParameter (lfo[0], prefix + "Speed", new FrequencyParameterType (2.0f, 0.04f, 120.0f)));
        add (state, new QuixAudioParameter (lfo[1], prefix + "Gain", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f));
        add (state, new OnOffParameter (lfo[2], prefix + "Sync", false));
        add (state, new OnOffParameter (lfo[3], prefix + "Bipolar", false));
        add (state, new PercentParameter (lfo[4], prefix + "Phase", 0.0f));
        add (state, new OnOffParameter (lfo[5], prefix + "Retrigger", true));
        // matrixRowChanged reads this switch by building the ID as "l", the LFO number and "Os".
        // At 1, a matrix row aimed at that LFO's speed gets an amount range of -24 to 24 in whole
        // steps instead of -1 to 1.
        add (state, new OnOffParameter (lfo[6], prefix + "Osc Mode", false));
        add (state, new QuixAudioParameter (lfo[7], prefix + "Octave", 3.0f, 0.0f, 5.0f, 1.0f, 1.0f));
        add (state, new PercentParameter (lfo[8], prefix + "Smooth", 0.0f));
    }

    // Filters 1 and 2
    struct FilterIds { const char *drive, *cutoff, *resonance, *tracking, *type, *slope, *attack, *hold, *decay, *sustain, *release, *amount; };
    const FilterIds filterIds[2] = {
        { ids::fDr, ids::cut, ids::fRes, ids::fTra, ids::fTyp, ids::fSl, ids::fAtt, ids::fHol, ids::fDecay, ids::fSus, ids::fRel, ids::fEAm },
        { ids::fDr2, ids::cut2, ids::fRes2, ids::fTra2, ids::fTyp2, ids::fSl2, ids::f2Att, ids::f2Hol, ids::f2Decay, ids::f2Sus, ids::f2Rel, ids::f2EAm },
    };
    for (int n = 0; n < 2; ++n)
    {
        const auto& f = filterIds[n];
        // The two filters use the same offsets from different starts, 11 apart. Filter 1 ends at
        // 22 + 10 = 32, just below filter 2's first number, 33, so a further offset could not be
        // appended without a clash.
        const int base = n == 0 ? 22 : 33;
        const float maxCutoff = n == 0 ? 18000.0f : 180000.0f;
        add (state, new PercentParameter (f.drive, "Overdrive", 0.0f), base);
        add (state, new FrequencyParameter (f.cutoff, "Cutoff", maxCutoff, 40.0f, maxCutoff), base + 1);
        add (state, new PercentParameter (f.resonance, "Resonance", 0.1f, 0.1f, 1.0f, 0.0f, 0.5f), base + 2);
        add (state, new PercentParameter (f.tracking, n == 0 ? "Key Tracking" : "Key Track", 0.5f), base + 3);
        // Filter 1 starts as "Lowpass" (2) and filter 2 as "Off" (1).
        add (state, new StringListParameter (f.type, "Type", n == 0 ? 2.0f : 1.0f, filterTypes, 24));
        add (state, new StringListParameter (f.slope, "Slope", 1.0f, filterSlopes, 8));
        // The envelope stages take offsets 6 to 10, for example 28 to 32 for filter 1. Offset 4
        // belongs to the envelope amount registered last, and offset 5 is not assigned in this
        // loop.
        add (state, new SecondsParameter (f.attack, "Attack", 0.01f, 0.0f, 10.0f), base + 6);
        add (state, new SecondsParameter (f.hold, "Hold", 0.0f, 0.0f, 4.0f), base + 7);
        add (state, new SecondsParameter (f.decay, "Decay", 0.1f, 0.0f, 10.0f), base + 8);
        add (state, new PercentParameter (f.sustain, "Sustain", 0.9f), base + 9);
        add (state, new SecondsParameter (f.release, "Release", 0.1f, 0.0f, 10.0f), base + 10);
        // Runs from -1 to 1, so the envelope can move the filter either way, and the default of 0
        // leaves it without effect. The destination is 26 for filter 1 and 37 for filter 2.
        add (state, new QuixAudioParameter (f.amount, "Env Amount", 0.0f, -1.0f, 1.0f, 0.0f, 1.0f), base + 4);
    }

    // Macros and the amounts of the 48 parameter rows of the matrix
    add (state, new PercentParameter (ids::mac1, "Macro 1", 0.0f));
    add (state, new PercentParameter (ids::mac2, "Macro 2", 0.0f));
    add (state, new PercentParameter (ids::mac3, "Macro 3", 0.0f));

    // These IDs must equal the texts from createModulationAmountIds, or matrixRowChanged finds no
    // parameter for the row. The range given here is only the starting one: that method replaces
    // it according to the row's destination, for example with -48 to 48 for a pitch.
    for (int row = 1; row <= 48; ++row)
        add (state, new QuixAudioParameter (ids::matrixAmountId (row), "Amount", 1.0f, -1.0f, 1.0f, 0.0f, 1.0f));

    // The racks are registered as two complete blocks, so a parameter added inside
    // createEffectParameters would shift the whole second block and what follows it. Both calls
    // need the matrix made above.
    createEffectParameters (ids::efRa);
    createEffectParameters (ids::efRa2);

    // Rack sources and switches
    add (state, new StringListParameter (ids::effectId (ids::efRa, ids::eRr), "Rack Source", 1.0f, rack1Sources, 24));
    // The default of 1.0 means something different per rack because the lists differ: "Filter 1 +
    // 2" for rack 1, but "None" for rack 2.
    add (state, new StringListParameter (ids::effectId (ids::efRa2, ids::eRr2), "Rack Source", 1.0f, rack2Sources, 24));
    add (state, new OnOffParameter (ids::spa1, "MPE Mode", false));
    add (state, new MixParameter (ids::spa2, "Parallel / Serial", 0.0f));
    // The entries named "Not used" hold their places in the host order. Dropping this one would
    // move spa6, the sequencer retrigger, and the others after it down by one index.
    add (state, new QuixAudioParameter (ids::spa3, "Not used", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    add (state, new QuixAudioParameter (ids::spa4, "Not used", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    add (state, new QuixAudioParameter (ids::spa5, "Not used", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    // Treated as one of the sequencer's parameters during a state load: stateAboutToLoad locks it
    // along with sqArp, sqSt, sqOn and sqSp when the sequencer lock is set, and stateLoaded
    // unlocks them.
    add (state, new OnOffParameter (ids::spa6, "Sequencer Retrigger", true));
    add (state, new QuixAudioParameter (ids::spa7, "Not used", 0.2f, 0.0f, 1.0f, 0.0f, 1.0f));
    add (state, new QuixAudioParameter (ids::spa8, "Not used", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f));
}

//==============================================================================
void VardexAudioProcessor::createEffectParameters (const juce::String& rackId)
{
    auto& state = pluginState;
    // Makes the ID particular to the rack, so one suffix serves both. The state loading code joins
    // rack ID and suffix directly, as in "efRa" + "eqB1BW", and finds a parameter only if effectId
    // yields that same text.
    auto id = [&] (const char* suffix) { return ids::effectId (rackId, suffix); };

    state.addEffectRackOrder (rackId);

    const std::pair<const char*, const char*> switches[] = {
        { ids::reOn, "Reverb" }, { ids::coOn, "Compressor" }, { ids::phOn, "Phaser" }, { ids::chOn, "Chorus" },
        { ids::dOff, "Delay" }, { ids::panOff, "Panner" }, { ids::trGOff, "Trance Gate" }, { ids::eqOff, "EQ" },
        { ids::mDisOff, "Distortion" },
    };
    // The parameters go in through addParameter rather than add, because their destinations are
    // assigned together from the table at the end.
    for (auto& [suffix, name] : switches)
        state.addParameter (new OnOffParameter (id (suffix), name, false));

    // Reverb
    state.addParameter (new MilliSecondsParameter (id (ids::verbPreDelay), "PreDelay", 0.0f, 0.0f, 500.0f, 1.0f));
    state.addParameter (new PercentParameter (id (ids::verbSize), "Size", 0.5f));
    state.addParameter (new PercentParameter (id (ids::verbWidth), "Stereo Width", 0.5f));
    state.addParameter (new MixParameter (id (ids::verbMix), "Dry/Wet", 0.5f));
    state.addParameter (new PercentParameter (id (ids::verbDamp), "Damping", 0.7f));
    state.addParameter (new PercentParameter (id (ids::verbHighcut), "HighCut", 0.8f));
    state.addParameter (new StringListParameter (id (ids::verbAlgo), "Reverb Type", 1.0f, reverbTypes, 10));
    state.addParameter (new PercentParameter (id (ids::verbMod), "Modulation", 0.0f));
    // stateLoaded tries the stored location first, then this name in the current pack's "Impulse
    // Responses" folder, and falls back to the built-in response when neither loads.
    state.addStringParameter (id (ids::vIRNa), "Cathedral");
    state.addStringParameter (id (ids::vIRLo), {});

    // Compressor
    state.addParameter (new StringListParameter (id (ids::canadig), "Mode", 1.0f, compressorModes, -1));
    state.addParameter (new StringListParameter (id (ids::cknee), "Knee", 1.0f, compressorKnees, -1));
    state.addParameter (new DecibelsParameter (id (ids::cingain), "Input Gain", 1.0f, -24.0f, 24.0f));
    state.addParameter (new DecibelsParameter (id (ids::cmagain), "Makeup Gain", 0.0f, 0.0f, 12.0f));
    state.addParameter (new DecibelsParameter (id (ids::cthres), "Threshold", -1.0f, -46.0f, 0.0f));
    state.addParameter (new QuixAudioParameter (id (ids::cratio), "Ratio", 30.0f, 1.0f, 40.0f, 0.0f, 1.0f));
    state.addParameter (new MilliSecondsParameter (id (ids::catta), "Attack", 8.0f, 0.2f, 300.0f));
    state.addParameter (new MilliSecondsParameter (id (ids::crele), "Release", 100.0f, 10.0f, 1000.0f));
    state.addParameter (new MilliSecondsParameter (id (ids::clooah), "Look Ahead", 1.0f, 0.0f, 10.0f));
    state.addParameter (new PercentParameter (id (ids::csatu), "Saturation", 0.0f));

    // Chorus and phaser
    state.addParameter (new FrequencyParameter (id (ids::crat), "Rate", 0.2f, 0.1f, 2.0f));
    state.addParameter (new MilliSecondsParameter (id (ids::cdep), "Depth", 10.0f, 1.0f, 100.0f, 1.0f));
    state.addParameter (new MilliSecondsParameter (id (ids::cpre), "PreDelay", 0.0f, 0.0f, 50.0f, 1.0f));
    state.addParameter (new PercentParameter (id (ids::cmix), "Dry/Wet", 0.5f));
    state.addParameter (new FrequencyParameter (id (ids::phsp), "Rate", 0.2f, 0.1f, 2.0f));
    state.addParameter (new PercentParameter (id (ids::phdp), "Depth", 0.5f));
    state.addParameter (new PercentParameter (id (ids::phfb), "Feedback", 0.5f));

    // Delay
    state.addParameter (new OnOffParameter (id (ids::dSyn), "Sync", false));
    state.addParameter (new OnOffParameter (id (ids::dPing), "Ping Pong", false));
    state.addParameter (new QuixAudioParameter (id (ids::dSpeed), "Speed", new FrequencyParameterType (4.0f, 0.25f, 60.0f)));
    state.addParameter (new PercentParameter (id (ids::dFeed), "Feedback", 0.5f));
    state.addParameter (new PercentParameter (id (ids::dMix), "Mix", 0.5f));
    state.addParameter (new PercentParameter (id (ids::dDamp), "Damping", 0.5f));

    // Panner and trance gate
    state.addParameter (new QuixAudioParameter (id (ids::pnSp), "Rate", new BeatFractionParameterType (1, &state.tempo, 0.4f)));
    state.addParameter (new PercentParameter (id (ids::pnDEp), "Depth", 1.0f));
    // The rate is given the address of the state's tempo, not its current number, so the tempo
    // object has to stay in place for as long as the parameter uses it.
    state.addParameter (new QuixAudioParameter (id (ids::trGsp), "Rate", new BeatFractionParameterType (0, &state.tempo, 0.4f)));
    state.addParameter (new PercentParameter (id (ids::trGsmo), "Smooth", 0.25f));
    state.addParameter (new QuixAudioParameter (id (ids::trGste), "Steps", 8.0f, 2.0f, 16.0f, 1.0f, 1.0f));
    // One value per possible step: the 16 entries match the maximum of the steps parameter and
    // start at 1.0. Raising that maximum needs a longer array.
    state.addFloatArrayParameter (std::make_unique<FloatArrayParameter> (id (ids::trGarr), 16, 1.0f, false));

    // Four-band EQ: gain, bandwidth, frequency, type per band
    const char* const bandIds[4][4] = {
        { ids::eqB1G, ids::eqB1BW, ids::eqB1F, ids::eqB1Ty }, { ids::eqB2G, ids::eqB2BW, ids::eqB2F, ids::eqB2Ty },
        { ids::eqB3G, ids::eqB3BW, ids::eqB3F, ids::eqB3Ty }, { ids::eqB4G, ids::eqB4BW, ids::eqB4F, ids::eqB4Ty },
    };
    const float bandFrequencies[4] = { 50.0f, 300.0f, 2000.0f, 10000.0f };
    // Each band registers gain, bandwidth, frequency and type in turn, so the next band's controls
    // lie four indices further on. stateLoaded goes through the bandwidths and types again by ID
    // to refresh their callbacks and controls.
    for (int band = 0; band < 4; ++band)
    {
        state.addParameter (new DecibelsParameter (id (bandIds[band][0]), "Gain", 0.0f, -12.0f, 12.0f));
        // Only the first band's bandwidth moves in steps.
        state.addParameter (new PercentParameter (id (bandIds[band][1]), "BandWidth", 0.1f, 0.001f, 0.99f, band == 0 ? 0.001f : 0.0f));
        state.addParameter (new FrequencyParameter (id (bandIds[band][2]), "Freq", bandFrequencies[band], 30.0f, 21000.0f));
        state.addParameter (new StringListParameter (id (bandIds[band][3]), "Type", 3.0f, eqBandTypes, 24));
    }

    // Distortion
    state.addParameter (new StringListParameter (id (ids::disTy), "Type", 2.0f, distortionTypes, 12));
    state.addParameter (new PercentParameter (id (ids::disAmt), "Amount", 0.0f));
    state.addParameter (new MixParameter (id (ids::disDW), "Dry/Wet", 1.0f));

    // Destinations: rack 2's effect destinations follow rack 1's 32.
    const int base = rackId == ids::efRa2 ? 32 : 0;
    // Each number is written out because it does not follow the registration order: damping is
    // registered before high cut but has 5 against 4. Added to 62, they give 62 to 93 for rack 1
    // and 94 to 125 for rack 2; the reverb size of rack 2 is 62 + 1 + 32 = 95.
    const std::pair<const char*, int> destinations[] = {
        { ids::verbPreDelay, 0 }, { ids::verbSize, 1 }, { ids::verbWidth, 2 }, { ids::verbMix, 3 }, { ids::verbHighcut, 4 },
        { ids::verbDamp, 5 }, { ids::verbMod, 6 }, { ids::cingain, 7 }, { ids::cthres, 8 }, { ids::cratio, 9 },
        { ids::catta, 10 }, { ids::crele, 11 }, { ids::csatu, 12 }, { ids::cmagain, 13 }, { ids::phsp, 14 },
        { ids::phdp, 15 }, { ids::phfb, 16 }, { ids::cpre, 17 }, { ids::crat, 18 }, { ids::cdep, 19 }, { ids::cmix, 20 },
        { ids::dSpeed, 21 }, { ids::dFeed, 22 }, { ids::dDamp, 23 }, { ids::dMix, 24 }, { ids::pnSp, 25 },
        { ids::pnDEp, 26 }, { ids::trGsmo, 27 }, { ids::trGste, 28 }, { ids::trGsp, 29 }, { ids::disAmt, 30 },
        { ids::disDW, 31 },
    };
    // This runs last because it looks parameters up by ID. A suffix that was not registered is
    // skipped silently, leaving that control without a destination, so a renamed suffix must
    // change in both places.
    for (auto& [suffix, k] : destinations)
        if (auto* parameter = state.getParameter (id (suffix)))
            parameter->setModulationDestination (state.getModulationMatrixState(), 62 + k + base);
}

//==============================================================================
void VardexAudioProcessor::createGlobalParameters()
{
    auto& state = pluginState;

    add (state, new DecibelsParameter (ids::vol, "Volume", -3.0f, -96.0f, 6.0f), 61);
    // After a load, stateLoaded passes this number to setNumVoices, unless the mono switch is on,
    // which makes it 1 whatever is set here.
    add (state, new QuixAudioParameter (ids::nuVo, "Polyphony", 6.0f, 1.0f, 24.0f, 1.0f, 1.0f));
    add (state, new PercentParameter (ids::mDr, "Overdrive", 1.0f, 1.0f, 4.0f), 59);
    add (state, new SecondsParameter (ids::porta, "Portamento Time", 0.0f, 0.0f, 4.0f));
    add (state, new PercentParameter (ids::mWheel, "Mod Wheel", 0.0f));
    add (state, new QuixAudioParameter (ids::pMax, "Pitch Range in Semitones", 2.0f, 1.0f, 48.0f, 1.0f, 1.0f));
    add (state, new OnOffParameter (ids::moPo, "Mono", false));
    // The limits of -2 and 2 agree with the default pitch range of 2 semitones registered just
    // above.
    add (state, new QuixAudioParameter (ids::pWheel, "Pitch Wheel", new RangeParameterType (-2.0f, 2.0f, 0.01f, 1.0f)));
    add (state, new OnOffParameter (ids::vel, "Velocity", true));
    add (state, new PercentParameter (ids::velC, "Velocity Curve", 0.3f));
    add (state, new OnOffParameter (ids::gAlw, "Always Glide", false));
    add (state, new OnOffParameter (ids::leg, "Legato mode", false));
    add (state, new OnOffParameter (ids::sqOn, "Sequencer", false));

    // Shared so that the parameter and the note grid start out equal. Widened to double, 0.42f is
    // about 0.419999987, so writing 0.42 as a double for the grid would give a slightly different
    // number.
    constexpr float sequencerSpeed = 0.42f;
    add (state, new QuixAudioParameter (ids::sqSp, "Speed", new BeatFractionParameterType (0, &state.tempo, sequencerSpeed)));
    // The note grid saves the speed too; it starts at the same (single-precision) value.
    state.noteGrid.speed = (double) sequencerSpeed;

    // The sequencer allows up to 32 steps and starts at 16, a separate limit from the trance
    // gate's 16.
    add (state, new QuixAudioParameter (ids::sqSt, "Steps", 16.0f, 1.0f, 32.0f, 1.0f, 1.0f));
    add (state, new StringListParameter (ids::sqArp, "Arp Mode", 1.0f, arpeggiatorModes, 12));
    add (state, new OnOffParameter (ids::sqSw, "Humanize", false));

    // The macro names are texts with their own IDs, kept apart from the macro values mac1 to mac3
    // that createParameters registers; the defaults repeat the names given to those parameters.
    state.addStringParameter (ids::m1Na, "Macro 1");
    state.addStringParameter (ids::m2Na, "Macro 2");
    state.addStringParameter (ids::m3Na, "Macro 3");
}

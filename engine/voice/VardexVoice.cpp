/*
 * Renders a note in spans: modulation first, then sound sources, filters, amplifier and buses.
 * Note callbacks start, release or hard-stop the envelopes and feed the expression inputs, while
 * setters and matrix callbacks change settings and flags that later spans read. beginBlock fills
 * the modulation buffers and mixes the sources into two stereo filter inputs; prepareNextFilter
 * and runFilters then alternate until no filter is left, and finishBlock applies the amplitude and
 * adds to the shared buses. That order matters, because preparing filter 2 reads filter 1's
 * finished output. The filters work in place, so afterwards the filter inputs hold the filtered
 * sound. Voice buffers are indexed by position in the host block, not from the start of the span.
 */
#include "engine/voice/VardexVoice.h"
#include "engine/voice/FastPow2.h"
#include "engine/voice/FloorExact4.h"
#include "engine/filters/VectorTanh.h"
#include "core/PluginState.h"
#include "engine/samples/SampleSource.h"
#include <algorithm>
#include <cmath>

using namespace calvet;

namespace
{
// Matrix destinations the voice reads.
enum Destination
{
    // The values are the matrix's own destination numbers, and code below does arithmetic on them,
    // so neither the numbers nor their spacing can change on this side alone.
    envelopeAttack = 1, envelopeDecay = 2, envelopeSustain = 3, envelopeRelease = 4,
    // Pitch to stereo are consecutive, and renderOscillator reaches them as base + 0 to base + 6.
    // Oscillator B repeats the order from 13, so its level is 15 and its stereo 19. The filter
    // mixes lie outside that run and are looked up by name.
    oscAPitch = 5, oscAWavetable = 6, oscALevel = 7, oscAPan = 8, oscAPhase = 9, oscADetune = 10,
    oscAStereo = 11, oscAFilterMixDestination = 12,
    oscBPitch = 13, oscBFm = 20, oscBFilterMixDestination = 21,
    // Filter 2's numbers come from adding filterDestinationStride to these: its cutoff is 23 + 11
    // = 34 and its attack 28 + 11 = 39. The explicit filter2Input = 38 fits the same pattern (27 +
    // 11).
    filter1Drive = 22, filter1Cutoff = 23, filter1Res = 24, filter1Env = 26, filter1Input = 27,
    filter1Attack = 28, filter1Hold = 29, filter1Decay = 30, filter1Sustain = 31, filter1Release = 32,
    filter2Input = 38,
    subPitch = 44, subLevelDestination = 45, subDriveDestination = 46, subFilterMixDestination = 47,
    sampleColour = 48, sampleLevelDestination = 49, sampleFilterMixDestination = 50,
    // Both bases are one below their first destination, since readers add 1 + k for LFO k = 0..3:
    // levels are 51 to 54 and speeds 55 to 58. That is why 50 can also be the sample's filter mix
    // without a clash.
    lfoLevelBase = 50, lfoSpeedBase = 54,
    masterPitch = 60, masterVolume = 61
};

// Filter destinations are laid out alike for both filters, 11 apart.
constexpr int filterDestinationStride = 11;

// ADSR states.
enum { adsrIdle = 0, adsrAttack = 1, adsrHold = 2, adsrDecay = 3, adsrSustain = 4, adsrRelease = 5 };

// std::nearbyint follows the current rounding mode; under the default one a half goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int nearestInt (float x) { return (int) std::nearbyint (x); }

/** A filter's cutoff in Hz for a cutoff note: the knobs' own scale, kept within 20 Hz..20 kHz. */
double cutoffHz (float note) noexcept
{
    // Note 81 gives fastPow2 (1) * 440 = 880 Hz, but note 69 gives about 427 Hz and not 440,
    // because of fastPow2's own scale. The limits also catch notes that key tracking or modulation
    // pushes far outside the keyboard.
    return juce::jlimit (20.0, 20000.0, fastPow2 ((note - 69.0) / 12.0) * 440.0);
}
} // namespace

//==============================================================================
VardexVoice::VardexVoice (PluginState& state, SampleSource& samples)
    : pluginState (state), sampleSource (samples)
{
    // The router and the modulation envelopes are built before the voice registers as a listener,
    // because the matrix callbacks dereference both.
    auto& matrix = *state.getModulationMatrixState();
    router = std::make_unique<ModulationMatrix> (matrix);

    static const char* const modulationShapes[] = { "mEn1", "mEn2", "mEn3" };
    for (int j = 0; j < 3; ++j)
    {
        modulationEnvelopes[j] = std::make_unique<ModulationEnvelope> (&state.tempo);
        modulationEnvelopes[j]->setModel (state.getEnvelopeStages (modulationShapes[j]));
    }

    matrix.addListener (this);

    static const char* const arrayIds[2][6] = {
        { "o1Dar", "o1Oar", "o1Par", "o1Pnar", "o1War", "o1Lar" },
        { "o2Dar", "o2Oar", "o2Par", "o2Pnar", "o2War", "o2Lar" } };
    // An id the state does not know leaves a null entry, which is handed on as it is. The
    // oscillator receives pointers to the parameters' values rather than copies made here.
    for (int o = 0; o < 2; ++o)
    {
        float* arrays[6] {};
        for (int a = 0; a < 6; ++a)
            if (auto* array = state.getFloatArrayParameter (arrayIds[o][a]))
                arrays[a] = array->values;
        oscillators[o].setUnisonArrays (arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5]);
    }

    samplePlayer.setSource (&sampleSource);
    // The player gets the address of the voice's flag, so it sees the voice set or clear it in
    // noteStarted, hardStop and finishBlock without a further call.
    samplePlayer.setTakeoverFlag (&takeover);

    colourFilter.setEnabled (true);
    connectParameters (state);

    // The index is the matrix's source number: 1 and 2 are the ADSRs, 3 to 5 the modulation
    // envelopes, 6 to 9 the LFOs and from 10 on the expression sources.
    // modulationSourceUsageChanged and matrixReloaded rely on the same numbering. The macros at 18
    // to 20 are filled in by setSharedInputs.
    voiceSourceBuffers[1] = adsrBuffers[0];
    voiceSourceBuffers[2] = adsrBuffers[1];
    for (int j = 0; j < 3; ++j)
        voiceSourceBuffers[3 + j] = modulationEnvelopes[j]->getBuffer();
    for (int i = 0; i < 4; ++i)
        voiceSourceBuffers[6 + i] = lfoBuffers[i];
    for (int j = 0; j < numExpressionSources; ++j)
        voiceSourceBuffers[10 + j] = expressions[j].getBuffer();
    router->setSourceBuffers (voiceSourceBuffers);

    // Takes in the rows that are already in the matrix, so a voice added to a running project
    // starts with the right usage flags and routes. It needs the router and the envelopes, hence
    // its place at the end.
    matrixReloaded (true);
}

VardexVoice::~VardexVoice()
{
    // The listener goes before the router does, so a matrix callback cannot reach the voice once
    // its router is null.
    auto& matrix = *pluginState.getModulationMatrixState();
    matrix.removeListener (this);
    matrix.clearCurrentValues();
    router.reset();
}

void VardexVoice::setSharedInputs (const SharedInputs& inputs)
{
    // Keeps a copy of the struct, but its members point to buffers that belong to the caller and
    // must outlive their use here. The macros need no rendering in the voice: their shared buffers
    // are entered directly as sources 18 to 20.
    shared = inputs;
    for (int m = 0; m < 3; ++m)
        voiceSourceBuffers[18 + m] = inputs.macroBuffers[m];
}

//==============================================================================
void VardexVoice::noteStarted()
{
    // hardStopped tells the two kinds of start apart: true means the voice was silent and starts
    // afresh, false means it is taken over while its last note may still sound. The flag is read
    // by the sample player and the envelope models first and cleared only afterwards, so those
    // steps cannot move below the reset block.
    prepareNoteStart();

    const auto& note = getCurrentlyPlayingNote();
    // The initial note leaves out bend and glide, so the filter key tracking and the key
    // expression stay fixed for the whole note while the pitch moves.
    noteNumber = (float) note.initialNote;
    noteKeyValue = noteNumber / 127.0f;

    // Full strength up to note 60, falling in a straight line to 0 at note 90; note 75 gives 0.5.
    // renderOscillator multiplies phase modulation and FM by it, so both fade out towards the top
    // of the keyboard.
    const float keyFactor = 1.0f - juce::jlimit (0.0f, 1.0f, (noteNumber - 60.0f) / 30.0f);
    oscillators[0].keyFactor = keyFactor;
    oscillators[1].keyFactor = keyFactor;

    initExpressionSources();
    // The second argument is true only in mono mode when the voice was not hard-stopped, that is,
    // when the new note takes over from one that may still be sounding.
    samplePlayer.noteOn (getCurrentlyPlayingNote().initialNote, isMonoMode() && ! hardStopped);

    for (auto& envelope : modulationEnvelopes)
        if (auto* model = envelope->getModel())
            model->startFromPointLevel = hardStopped;

    // Skipped for a takeover, so there the ramps, filter states and phases carry on and the sound
    // has no jump at the new note.
    if (hardStopped)
    {
        hardStopped = false;
        takeover = false;
        samplePlayer.startFromBeginning();

        // A silent voice starts from the current settings, not from where its ramps and
        // filters stood when it last sounded: the first note after a change made while
        // nothing played sounds as it will after the project is saved and reopened.
        for (int f = 0; f < 2; ++f)
        {
            filters[f].cutoffNote.setCurrentAndTarget (filters[f].cutoffNote.target);
            ladder[f].reset();
            stateVariable[f].reset();
            // The ladder's own smoothers cannot jump yet, because the cutoff for this note is only
            // worked out in prepareLadderFilter. The flag makes that method jump at its first
            // sample.
            ladderJumpPending[f] = true;
        }
        subLevel.setCurrentAndTarget (subLevel.target);
        sampleLevel.setCurrentAndTarget (sampleLevel.target);
        serialAmount.setCurrentAndTarget (serialAmount.target);
        parallelAmount.setCurrentAndTarget (parallelAmount.target);

        for (auto* envelope : { &adsr[0], &adsr[1], &filterEnvelope[0], &filterEnvelope[1] })
            envelope->resetOutput();

        // The sub restarts at phase 0 on any silent start, while the two oscillators do so only
        // with their retrigger setting on. LFOs without retrigger keep their phase here;
        // beginBlock replaces their output with the shared LFO's when there is one.
        sub.phase = 0.0f;
        if (oscARetrigger)
            oscillators[0].resetPhases();
        if (oscBRetrigger)
            oscillators[1].resetPhases();
        for (int i = 0; i < 4; ++i)
            if (lfoRetrigger[i])
                lfoBlock.phases[i] = lfoBlock.startPhases[i];
    }

    // Clears the modulation left by the last sample of the previous note, so the envelope does not
    // begin this one with those amounts.
    amplitudeEnvelope.requestTrigger();
    amplitudeEnvelope.gate = true;
    amplitudeEnvelope.attackModulation = 0.0f;
    amplitudeEnvelope.decayModulation = 0.0f;
    amplitudeEnvelope.sustainModulation = 0.0f;
    amplitudeEnvelope.releaseModulation = 0.0f;

    for (auto* envelope : { &adsr[0], &adsr[1], &filterEnvelope[0], &filterEnvelope[1] })
        envelope->noteOn();

    for (auto& envelope : modulationEnvelopes)
    {
        envelope->requestTrigger();
        envelope->gate = true;
    }
}

void VardexVoice::initExpressionSources()
{
    // Gives the sources their value at the start of a note. MPE values have 14 bits, so 16383
    // becomes 1 and the centre 8192 about 0.5. Values fixed for the note (velocity, key) jump,
    // while those that can move during it are smoothed. Type 7, the release velocity, is not known
    // yet and falls to the default, which leaves its source as it was.
    const auto& note = getCurrentlyPlayingNote();

    for (int j = 0; j < numExpressionSources; ++j)
    {
        auto& source = expressions[j];
        // The twin is the synthesiser's shared copy of this source, so the note that wrote last
        // sets it. It is smoothed even for velocity and key, since it runs on across notes. It may
        // be null.
        auto* twin = shared.expressionTwins[j];
        const int type = source.getInputType();
        float value = 0.0f;
        bool smooth = false;

        switch (type)
        {
            case 1: case 8: value = (float) note.noteOnVelocity.as14BitInt() / 16383.0f; smooth = false; break;
            case 2: case 9: value = (float) note.pressure.as14BitInt() / 16383.0f; smooth = true; break;
            case 3: value = modWheelValue; smooth = true; break;
            case 4: value = noteKeyValue; smooth = false; break;
            case 5: value = (float) note.timbre.as14BitInt() / 16383.0f; smooth = true; break;
            case 6: value = (float) note.pitchbend.as14BitInt() / 16383.0f; smooth = true; break;
            default: continue;
        }

        source.setInput (value, smooth);
        if (twin != nullptr)
            twin->setInput (value, true);
    }
}

void VardexVoice::noteStopped (bool allowTailOff)
{
    // With a tail the voice keeps its note and goes on sounding; finishBlock calls back here with
    // false once the amplitude envelope has finished. A note that arrives before then finds
    // hardStopped false and takes over the running sound.
    hardStopped = ! allowTailOff;

    if (! allowTailOff)
    {
        hardStop();
        return;
    }

    // The release velocity exists only from this moment, so sources of type 7 are fed here and not
    // in initExpressionSources. They jump to it at once, so the release stage hears the new value
    // from its start.
    const float lift = (float) getCurrentlyPlayingNote().noteOffVelocity.as14BitInt() / 16383.0f;
    for (int j = 0; j < numExpressionSources; ++j)
    {
        if (expressions[j].getInputType() != 7)
            continue;
        expressions[j].setInput (lift, false);
        if (auto* twin = shared.expressionTwins[j])
            twin->setInput (lift, true);
    }

    amplitudeEnvelope.requestRelease();
    amplitudeEnvelope.gate = false;

    for (auto* envelope : { &adsr[0], &adsr[1], &filterEnvelope[0], &filterEnvelope[1] })
        envelope->noteOff();

    for (auto& envelope : modulationEnvelopes)
    {
        envelope->requestRelease();
        envelope->gate = false;
    }
}

void VardexVoice::hardStop()
{
    // Set here as well as in noteStopped, so the next note starts afresh whichever way this method
    // is reached. Clearing the note is what makes the voice free for the synthesiser again.
    hardStopped = true;
    clearCurrentNote();
    takeover = false;
    pluginState.getModulationMatrixState()->clearCurrentValues();

    for (auto& envelope : modulationEnvelopes)
        envelope->markStopped();
    amplitudeEnvelope.markStopped();

    samplePlayer.reset();

    // Only retriggering oscillators go back to their start; free-running ones keep their phase for
    // the next note.
    if (oscARetrigger)
        oscillators[0].resetPhases();
    if (oscBRetrigger)
        oscillators[1].resetPhases();
}

void VardexVoice::feedExpressions (float value, int inputType, int otherInputType)
{
    // The loop does not stop at the first match, because several expression sources may be set to
    // the same input. The second type covers inputs that exist under two numbers, as pressure does
    // with 2 and 9. The shared twin at the same index gets the value too.
    for (int j = 0; j < numExpressionSources; ++j)
    {
        const int type = expressions[j].getInputType();
        if (type != inputType && type != otherInputType)
            continue;
        expressions[j].setInput (value, true);
        if (auto* twin = shared.expressionTwins[j])
            twin->setInput (value, true);
    }
}

void VardexVoice::notePressureChanged()
{
    const float value = (float) getCurrentlyPlayingNote().pressure.as14BitInt() / 16383.0f;
    feedExpressions (value, 2, 9);
}

void VardexVoice::noteTimbreChanged()
{
    const float value = (float) getCurrentlyPlayingNote().timbre.as14BitInt() / 16383.0f;
    feedExpressions (value, 5);
}

void VardexVoice::notePitchbendChanged()
{
    const float value = (float) getCurrentlyPlayingNote().pitchbend.as14BitInt() / 16383.0f;
    feedExpressions (value, 6);
}

void VardexVoice::setModWheel (float value)
{
    // Stored as well as fed, because a note that starts later takes its wheel value from here in
    // initExpressionSources; the wheel itself sends nothing at a note start.
    modWheelValue = value;
    feedExpressions (value, 3);
}

//==============================================================================
void VardexVoice::setCurrentSampleRate (double newRate)
{
    // A rate of 0 or less leaves everything as it was. It would otherwise give empty ramp lengths
    // and a division by zero in the sub's increment.
    if (newRate <= 0.0)
        return;

    QuixMPESynthesiserVoice::setCurrentSampleRate (newRate);
    sampleRate = newRate;
    // Ramp lengths are whole samples, rounded down: at 48000 Hz, 0.01 s is 480 samples, 0.02 s is
    // 960 and 0.05 s is 2400.
    auto samples = [newRate] (double seconds) { return (int) std::floor (newRate * seconds); };

    velocityRamp.length = samples (0.01);
    bendRamp.length = samples (0.02);
    glideRamp.setCurrentAndTarget (glideRamp.target);

    // Cuts off a sounding note before the parts change their rate, as its envelopes and phases
    // were running at the old one. It also leaves hardStopped set, so the next note resets filters
    // and ramps.
    noteStopped (false);

    samplePlayer.setHostSampleRate (newRate);

    for (auto& source : expressions)
        source.setSampleRate (newRate);

    for (auto& oscillator : oscillators)
        oscillator.setSampleRate (newRate);

    amplitudeEnvelope.setSampleRate (newRate);
    for (auto* envelope : { &adsr[0], &adsr[1], &filterEnvelope[0], &filterEnvelope[1] })
        envelope->setSampleRate (newRate);
    for (auto& envelope : modulationEnvelopes)
        envelope->setSampleRate (newRate);

    for (auto& stage : stateVariable)
        stage.setSampleRate (newRate);
    for (auto& filter : ladder)
        filter.prepareForVoice (newRate);

    lfoBlock.setSampleRate (newRate);
    // The rate has to be stored before the increment is recomputed from it.
    sub.rate = newRate;
    sub.updatePhaseIncrement();

    colourFilter.setFilterType (2);
    colourFilter.setSampleRate (newRate);
    colourFilter.setQ (0.8333333f);

    // A ramp under way has a step worked out for the old length, so it is ended at its target; the
    // new length applies from the next setTarget.
    for (auto* ramp : { &subLevel, &sampleLevel, &filters[0].cutoffNote, &filters[1].cutoffNote,
                        &serialAmount, &parallelAmount })
    {
        ramp->length = samples (0.05);
        ramp->setCurrentAndTarget (ramp->target);
    }

    for (auto& drive : filterDrive)
        drive.setSampleRate (newRate);
    subDrive.setSampleRate (newRate);
}

//==============================================================================
void VardexVoice::modulationSourceUsageChanged (int sourceIndex, bool inUse, bool)
{
    // An ADSR or envelope has its own flag, but one flag covers the four LFOs. One LFO going out
    // of use says nothing about the others, so the router is asked instead of copying inUse.
    if (sourceIndex == 1 || sourceIndex == 2)
        adsr[sourceIndex - 1].isUsed = inUse;
    else if (sourceIndex >= 3 && sourceIndex <= 5)
        modulationEnvelopes[sourceIndex - 3]->isUsed = inUse;
    else if (sourceIndex >= 6 && sourceIndex <= 9)
        anyLfoUsed = router->isAnyLfoUsed();
}

void VardexVoice::matrixReloaded (bool rebuild)
{
    // Without a rebuild the flags and routes stand as they are.
    if (! rebuild)
        return;

    // Works the usage flags out again from the rows instead of trusting the flags from before the
    // reload. A source counts as used when at least one enabled row reads it. The array is indexed
    // by source number, so entry 0 stays unused.
    auto& matrix = *pluginState.getModulationMatrixState();
    bool used[6] {};
    for (int r = 0; r < matrix.getRowCount(); ++r)
        if (auto* row = matrix.getRow (r))
            if (row->isEnabled() && row->sourceIndex >= 1 && row->sourceIndex <= 5)
                used[row->sourceIndex] = true;

    adsr[0].isUsed = used[1];
    adsr[1].isUsed = used[2];
    for (int j = 0; j < 3; ++j)
        modulationEnvelopes[j]->isUsed = used[3 + j];

    anyLfoUsed = router->isAnyLfoUsed();
    router->rebuildRoutes();
    // The argument is ignored by the method, which reads the level destinations of the four LFOs
    // again.
    matrixRowUpdated (nullptr);
}

void VardexVoice::matrixRowUpdated (ModulationMatrixState::Row*)
{
    // Recomputes the four flags whichever row changed, because a row may have been moved away from
    // an LFO level as well as onto one. Where a flag is false, beginBlock skips the multiplication
    // and the LFO keeps its full level.
    auto& matrix = *pluginState.getModulationMatrixState();
    for (int k = 0; k < 4; ++k)
        lfoLevelModulated[k] = matrix.hasEnabledRowTo (lfoLevelBase + 1 + k);
}

//==============================================================================
void VardexVoice::setFilterSlope (int f, float x)
{
    // The parameter counts from 1, the stored slope from 0: 1 gives a single stage, 2 the cascade,
    // anything outside is clamped. The resonance factor depends on the slope, so it is set again
    // here. The 2.5 and 5.0 also stand in setFilterResonance and prepareStateVariableFilter and
    // must stay alike in the three places.
    auto& settings = filters[f];
    settings.slope = juce::jlimit (0, 1, nearestInt (x) - 1);
    stateVariable[f].cascade = settings.slope;
    stateVariable[f].setResonanceFactor (settings.resonance * (settings.slope == 1 ? 2.5 : 5.0));
    applyLadderMode (f);
}

void VardexVoice::setFilterType (int f, float x)
{
    // Parameter values 1 to 7 become types 0 to 6: 0 switches the filter off, 1 to 4 run the state
    // variable stage and 5 and 6 the ladder. prepareNextFilter makes that choice.
    filters[f].type = juce::jlimit (0, 6, nearestInt (x) - 1);
    stateVariable[f].mode = filters[f].type;
    applyLadderMode (f);
}

void VardexVoice::applyLadderMode (int f)
{
    using Mode = juce::dsp::LadderFilterMode;
    // The ladder's mode follows from type and slope together, so both setters call this. Types
    // below 5 leave the mode alone, which does no harm as the ladder is not run for them and a
    // later change to 5 or 6 comes through here again.
    const bool steep = filters[f].slope == 1;
    if (filters[f].type == 5)
        ladder[f].switchMode (steep ? Mode::LPF24 : Mode::LPF12);
    else if (filters[f].type == 6)
        ladder[f].switchMode (steep ? Mode::HPF24 : Mode::HPF12);
}

void VardexVoice::setFilterResonance (int f, float x)
{
    // A knob at 1 gives 0.99, just short of full resonance. Both kinds of filter get the value
    // whichever is selected, so changing the type needs no further call. A knob at 0.8 gives r =
    // 0.792, which the state variable stage receives as 3.96, or 1.98 when cascaded.
    const float r = 0.99f * x;
    filters[f].resonance = r;
    stateVariable[f].setResonanceFactor (r * (filters[f].slope == 1 ? 2.5 : 5.0));
    ladder[f].setResonance (juce::jlimit (0.0f, 1.0f, r));
}

//==============================================================================
void VardexVoice::renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples)
{
    // Renders the voice alone, using the same steps that let several voices run their filters side
    // by side, with itself as a group of one. The loop has to finish one filter before it prepares
    // the next, since the serial blend for filter 2 reads filter 1's output.
    if (! beginBlock (startSample, numSamples))
        return;

    VardexVoice* const self = this;
    while (prepareNextFilter())
        runFilters (&self, 1);
    finishBlock();
}

bool VardexVoice::beginBlock (int startSample, int numSamples)
{
    // The voice's buffers hold bufferSize samples counted from the start of the host block, so
    // both ends are kept inside them. A start of 100 with 64 samples covers 100 to 163. An empty
    // span returns false, and the caller then skips the filters and finishBlock.
    const int start = juce::jlimit (0, bufferSize, startSample);
    const int end = juce::jlimit (start, bufferSize, startSample + numSamples);
    if (end <= start)
        return false;

    // The later steps take no span of their own: prepareNextFilter, runFilters and finishBlock
    // read it from here. Resetting nextFilter starts the walk over the filters again.
    blockStart = start;
    blockEnd = end;
    nextFilter = 0;

    // The router and the modulation envelopes take the end before the start, while the expression
    // sources take a start and a count.
    router->clearDestinations (end, start);

    if (! glideRamp.isRamping() && ! bendRamp.isRamping())
        std::fill (notePitchBuffer + start, notePitchBuffer + end, getNextPitch()); // the same at every sample
    else
        for (int n = start; n < end; ++n)
            notePitchBuffer[n] = getNextPitch();
    for (auto& source : expressions)
        source.renderIntoBuffer (start, end - start);

    const int count = end - start;
    // The sources add into these buffers, so they must begin at zero. The FM buffer is cleared so
    // that oscillator B finds no FM when oscillator A is off or returns early.
    for (auto& buffer : filterInput)
        std::fill (buffer + start, buffer + end, 0.0f);
    std::fill (fmBuffer + start, fmBuffer + end, 0.0f);
    // The ADSR and LFO buffers are written in full below whenever a row uses them, and
    // a source that no enabled row uses is never read, so they need no clearing.

    for (int j = 0; j < 3; ++j)
    {
        // The router reads the voice's own buffer, so an envelope that is not per voice is copied
        // in from the shared one. With no shared buffer the source is zero and does not repeat old
        // samples.
        auto& envelope = *modulationEnvelopes[j];
        if (modEnvPerVoice[j] == 1)
            envelope.renderIntoBuffer (end, start);
        else if (shared.modulationEnvelopeBuffers[j] != nullptr)
            std::copy (shared.modulationEnvelopeBuffers[j] + start, shared.modulationEnvelopeBuffers[j] + end,
                       envelope.getBuffer() + start);
        else
            std::fill (envelope.getBuffer() + start, envelope.getBuffer() + end, 0.0f);
    }

    for (int e = 0; e < 2; ++e)
        if (adsr[e].isUsed)
            for (int n = start; n < end; ++n)
                adsrBuffers[e][n] = adsr[e].getNextSample();

    if (anyLfoUsed)
    {
        float speed[4] {};
        const float* speedBuffers[4];
        const float* levelBuffers[4];
        for (int i = 0; i < 4; ++i)
        {
            // A level buffer is taken only where an enabled row aims at that level. Otherwise the
            // pointer stays null and the LFO is not scaled at all.
            speedBuffers[i] = router->getDestinationBuffer (lfoSpeedBase + 1 + i);
            levelBuffers[i] = lfoLevelModulated[i] ? router->getDestinationBuffer (lfoLevelBase + 1 + i) : nullptr;
        }

        // Without routes into the LFO band the speeds and levels are unmodulated, so the
        // notes stay put for the span unless an oscillator-mode LFO follows a moving pitch.
        bool notesHeld = ! router->hasActiveLfoRoutes();
        // An LFO in oscillator mode takes its note from the voice's pitch, so one changing pitch
        // sample is enough to need the loop below.
        for (int i = 0; i < 4 && notesHeld; ++i)
            if (lfoOscMode[i])
                notesHeld = std::all_of (notePitchBuffer + start, notePitchBuffer + end,
                                         [first = notePitchBuffer[start]] (float p) { return p == first; });

        if (notesHeld)
        {
            // In oscillator mode the LFO plays the voice's pitch shifted by its octave setting;
            // otherwise it has a fixed speed note. The speeds are still 0 here, so that note is
            // used unchanged.
            for (int i = 0; i < 4; ++i)
                lfoBlock.notes[i] = lfoOscMode[i] ? lfoOctave[i] + notePitchBuffer[start] + speed[i]
                                                  : (1.0f - 2.0f * speed[i]) * lfoSpeedNote[i];
            float* const outputs[4] = { lfoBuffers[0], lfoBuffers[1], lfoBuffers[2], lfoBuffers[3] };
            lfoBlock.renderBlock (outputs, start, end);
        }
        else for (int n = start; n < end; ++n)
        {
            for (int i = 0; i < 4; ++i)
            {
                // The routes for sample n run only after the LFOs have produced it, so the speed
                // comes from the sample before. This one-sample delay is what allows an LFO to
                // modulate its own speed. Sample 0 has none before it and reads its own entry.
                if (speedBuffers[i] != nullptr)
                    speed[i] = speedBuffers[i][std::max (n - 1, 0)];
                // Speed modulation scales the speed note: 0 leaves it, 0.25 halves it, 0.5 brings
                // it to 0 and -0.5 doubles it.
                lfoBlock.notes[i] = lfoOscMode[i] ? lfoOctave[i] + notePitchBuffer[n] + speed[i]
                                                  : (1.0f - 2.0f * speed[i]) * lfoSpeedNote[i];
            }

            lfoBlock.render (lfoBuffers[0][n], lfoBuffers[1][n], lfoBuffers[2][n], lfoBuffers[3][n]);
            // Has to come between rendering and scaling: the level for sample n is produced by
            // these routes from the LFO values just written. Whatever reads the LFO buffers later
            // gets the scaled values.
            router->applyRoutesAtSample (n);

            for (int i = 0; i < 4; ++i)
                if (levelBuffers[i] != nullptr)
                    lfoBuffers[i][n] *= levelBuffers[i][n];
        }

        // A free-running LFO is the synthesiser's, shared by every voice.
        for (int i = 0; i < 4; ++i)
            if (! lfoRetrigger[i] && shared.lfoBuffers[i] != nullptr)
                std::copy (shared.lfoBuffers[i] + start, shared.lfoBuffers[i] + end, lfoBuffers[i] + start);
    }

    // The source buffers must be complete before this call, and the destination buffers read from
    // here on are valid only after it.
    router->applyVoiceRoutes (end, start);

    // Added after the LFOs have run, so an LFO in oscillator mode does not follow this modulation,
    // while the sub, the sample and both oscillators do.
    if (const float* pitch = router->getDestinationBuffer (masterPitch))
        juce::FloatVectorOperations::add (notePitchBuffer + start, pitch + start, count);

    if (subEnabled)
        renderSub (start, end);
    if (sampleEnabled)
        renderSample (start, end);
    // Oscillator A goes first because it writes the FM buffer that oscillator B reads over the
    // same span.
    if (oscAEnabled)
        renderOscillator (0, start, end);
    if (oscBEnabled)
        renderOscillator (1, start, end);

    // A row aimed at a filter's input is treated as sound: its modulation signal is added to both
    // channels and then filtered like the other sources.
    if (const float* input = router->getDestinationBuffer (filter1Input))
    {
        juce::FloatVectorOperations::add (filterInput[0] + start, input + start, count);
        juce::FloatVectorOperations::add (filterInput[1] + start, input + start, count);
    }
    if (const float* input = router->getDestinationBuffer (filter2Input))
    {
        juce::FloatVectorOperations::add (filterInput[2] + start, input + start, count);
        juce::FloatVectorOperations::add (filterInput[3] + start, input + start, count);
    }
    return true;
}

bool VardexVoice::prepareNextFilter()
{
    // Advances to the next filter that is switched on and gets its inputs ready. The prepared
    // values live in buffers that both filters of the voice share, so runFilters must be called
    // before this method is called again. The fresh job also drops the flags of the previous
    // filter.
    const int start = blockStart, end = blockEnd;
    job = {};

    while (nextFilter < 2)
    {
        const int f = nextFilter++;
        const int type = filters[f].type;
        // A filter that is off leaves its input as it is, and that goes on to the buses. With
        // filter 2 off, the serial blend does not take place either, as it is part of preparing
        // filter 2.
        if (type == 0)
            continue;

        job.filter = f;
        if (type >= 5)
        {
            prepareLadderFilter (f, start, end);
            job.kind = FilterJob::ladderStage;
        }
        else
        {
            // The result says whether spanDamping was filled; runFilters passes a null pointer
            // otherwise. The method sets job.cutoffHeld itself.
            job.dampingModulated = prepareStateVariableFilter (f, start, end);
            job.kind = FilterJob::stateVariableStage;
        }
        return true;
    }
    return false;
}

void VardexVoice::runFilters (VardexVoice* const* voices, int numVoices) noexcept
{
    // Voices whose next filter is of the same kind run side by side, a few at a time.
    for (const auto kind : { FilterJob::ladderStage, FilterJob::stateVariableStage })
    {
        // The larger of the two limits, so that the arrays below fit either kind of group.
        constexpr int most = std::max (calvet::VoiceLadderFilter::maxFiltersTogether, calvet::StereoTptFilter::maxStagesTogether);
        const int groupSize = kind == FilterJob::ladderStage ? calvet::VoiceLadderFilter::maxFiltersTogether
                                                        : calvet::StereoTptFilter::maxStagesTogether;
        VardexVoice* group[most];
        int grouped = 0;
        // Runs the voices collected so far and empties the group. The span is taken from the first
        // voice, which is right because voices with another span are kept out of the group.
        auto flush = [&group, &grouped, kind]
        {
            if (grouped == 0)
                return;
            const int start = group[0]->blockStart, count = group[0]->blockEnd - group[0]->blockStart;
            float* left[most];
            float* right[most];
            for (int j = 0; j < grouped; ++j)
            {
                auto& v = *group[j];
                // The pair is chosen by each voice's own job, so one voice's filter 1 can share a
                // loop with another's filter 2. Input and output are the same buffers.
                left[j] = v.filterInput[v.job.filter * 2] + start;
                right[j] = v.filterInput[v.job.filter * 2 + 1] + start;
            }

            if (kind == FilterJob::ladderStage)
            {
                calvet::VoiceLadderFilter* ladders[most];
                const float* transforms[most];
                const float* resonances[most];
                for (int j = 0; j < grouped; ++j)
                {
                    auto& v = *group[j];
                    ladders[j] = &v.ladder[v.job.filter];
                    transforms[j] = v.ladderCutoffTransform + start;
                    resonances[j] = v.ladderResonance + start;
                }
                calvet::VoiceLadderFilter::processTogether (ladders, left, right, transforms, resonances, grouped, count);
            }
            else
            {
                calvet::StereoTptFilter* stages[most];
                const double* hz[most];
                const double* damping[most];
                // The shorter routine takes no damping, so it needs a held cutoff and unmodulated
                // resonance in the whole group. A single voice that moves sends the group through
                // the general one.
                bool allHeld = true;
                for (int j = 0; j < grouped; ++j)
                {
                    auto& v = *group[j];
                    stages[j] = &v.stateVariable[v.job.filter];
                    hz[j] = v.spanCutoff + start;
                    damping[j] = v.job.dampingModulated ? v.spanDamping + start : nullptr;
                    allHeld = allHeld && v.job.cutoffHeld && ! v.job.dampingModulated;
                }
                if (allHeld)
                    calvet::StereoTptFilter::processHeldSpansTogether (stages, left, right, hz, grouped, count);
                else
                    calvet::StereoTptFilter::processSpansTogether (stages, left, right, hz, damping, grouped, count);
            }
            grouped = 0;
        };

        for (int i = 0; i < numVoices; ++i)
        {
            auto* v = voices[i];
            // Voices of the other kind are left for the other pass, and a voice with no filter
            // left matches neither.
            if (v->job.kind != kind)
                continue;
            // Only spans of the same place and length share a loop.
            if (grouped > 0 && (v->blockStart != group[0]->blockStart || v->blockEnd != group[0]->blockEnd))
                flush();
            group[grouped++] = v;
            // A full group runs at once, before another voice could be stored past its limit; the
            // flush after the loop takes what remains.
            if (grouped == groupSize)
                flush();
        }
        flush();
    }
}

void VardexVoice::finishBlock()
{
    // The amplifier fills the amplitude buffer that writeBuses multiplies by, so it has to run
    // first.
    const int start = blockStart, end = blockEnd;
    renderAmplifier (start, end);
    writeBuses (start, end);

    // Only the sample playback crossfades into a taken-over note; without it the
    // takeover is over with the span, so the voice can be stolen normally again.
    if (! (sampleEnabled && samplePerVoice))
        takeover = false;

    // Checked after the buses are written, so the last samples of the tail are heard before the
    // hard stop frees the voice.
    if (amplitudeEnvelope.isFinished())
        noteStopped (false);
}

void VardexVoice::renderSub (int start, int end)
{
    // The sub is mono and goes equally into both channels of a filter. Unlike the oscillators it
    // is rendered sample by sample, with its frequency worked out again for each one.
    const float* pitchModulation = router->getDestinationBuffer (subPitch);
    const float* levelModulation = router->getDestinationBuffer (subLevelDestination);
    const float* driveModulation = router->getDestinationBuffer (subDriveDestination);
    const float* mixModulation = router->getDestinationBuffer (subFilterMixDestination);

    subDrive.driveModulation = 0.0f;
    for (int n = start; n < end; ++n)
    {
        float pitch = notePitchBuffer[n] + subOctaveOffset;
        if (pitchModulation != nullptr)
            pitch += pitchModulation[n];

        // An exact equal-tempered pitch, unlike the filters' cutoff scale: note 57 gives 220 Hz.
        // The increment is cycles per sample, 220 / 44100 or about 0.005.
        sub.frequency = 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0);
        sub.increment = (float) (sub.frequency / sub.rate);

        if (driveModulation != nullptr)
            subDrive.driveModulation = driveModulation[n];
        // The drive comes before the level, so turning the sub down does not change its
        // distortion.
        const float s = subDrive.processSample (sub.getNextSample());

        float level = subLevel.getNextValue();
        if (levelModulation != nullptr)
            level += levelModulation[n];
        // 0 sends the sound to filter 1 and 1 to filter 2; 0.25 splits it 0.75 to 0.25. The shares
        // add up to 1. The limit matters because setting and modulation together can leave that
        // range.
        const float mix = juce::jlimit (0.0f, 1.0f, subFilterMix + (mixModulation != nullptr ? mixModulation[n] : 0.0f));

        const float toFilter1 = level * s * (1.0f - mix);
        const float toFilter2 = level * s * mix;
        filterInput[0][n] += toFilter1;
        filterInput[1][n] += toFilter1;
        filterInput[2][n] += toFilter2;
        filterInput[3][n] += toFilter2;
    }
}

void VardexVoice::renderSample (int start, int end)
{
    const float* colourModulation = router->getDestinationBuffer (sampleColour);
    const float* levelModulation = router->getDestinationBuffer (sampleLevelDestination);
    const float* mixModulation = router->getDestinationBuffer (sampleFilterMixDestination);

    for (int n = start; n < end; ++n)
    {
        // Modulation spans 120 notes around the knob: 0.5 with a colour note of 30 gives 90.
        // Unmodulated, the filter keeps the cutoff it was last given.
        if (colourModulation != nullptr)
            colourFilter.setCutoffNote (juce::jlimit (0.0f, 127.0f, colourModulation[n] * 120.0f + sampleColourNote));

        float left = 0.0f, right = 0.0f;
        // A sample that does not retrigger per note is played once by the synthesiser, and voices
        // read the same samples at the same position. A missing shared buffer gives silence on
        // that side.
        if (! samplePerVoice)
        {
            if (shared.sampleLeft != nullptr)
                left = shared.sampleLeft[n];
            if (shared.sampleRight != nullptr)
                right = shared.sampleRight[n];
        }
        else
        {
            // Copied for every sample, so a setting changed during the span reaches the player
            // straight away.
            samplePlayer.keyTracking = sampleKeyTracking;
            samplePlayer.loop = sampleLoop;
            samplePlayer.pitchOffset = samplePitch;
            samplePlayer.getNextSample (notePitchBuffer[n], left, right);
        }

        if (sampleColourEnabled && colourFilter.isEnabled())
        {
            // The channels pass through one filter object under separate channel numbers, so left
            // and right have the same cutoff.
            left = colourFilter.processChannel (0, left);
            right = colourFilter.processChannel (1, right);
        }

        float level = sampleLevel.getNextValue();
        if (levelModulation != nullptr)
            level += levelModulation[n];
        const float mix = juce::jlimit (0.0f, 1.0f, sampleFilterMix + (mixModulation != nullptr ? mixModulation[n] : 0.0f));

        filterInput[0][n] += level * left * (1.0f - mix);
        filterInput[1][n] += level * right * (1.0f - mix);
        filterInput[2][n] += level * left * mix;
        filterInput[3][n] += level * right * mix;
    }
}

void VardexVoice::renderOscillator (int which, int start, int end)
{
    // Gathers per-sample inputs for the whole span, lets the oscillator render it in one call,
    // then applies pan, inversion and filter mix. Inputs without a route stay at their defaults,
    // so the oscillator can tell that nothing moves.
    auto& osc = oscillators[which];
    const int base = which == 0 ? oscAPitch : oscBPitch;
    const float* pitchModulation = router->getDestinationBuffer (base);
    const float* waveModulation = router->getDestinationBuffer (base + 1);
    const float* levelModulation = router->getDestinationBuffer (base + 2);
    const float* panModulation = router->getDestinationBuffer (base + 3);
    const float* phaseModulation = router->getDestinationBuffer (base + 4);
    const float* detuneModulation = router->getDestinationBuffer (base + 5);
    const float* stereoModulation = router->getDestinationBuffer (base + 6);
    const float* mixModulation = router->getDestinationBuffer (which == 0 ? oscAFilterMixDestination
                                                                          : oscBFilterMixDestination);
    const float* fmModulation = which == 1 ? router->getDestinationBuffer (oscBFm) : nullptr;
    const bool inverted = which == 0 ? oscAInverted : oscBInverted;
    const float mixSetting = which == 0 ? oscAFilterMix : oscBFilterMix;

    // Clears what the last span left in the oscillator. Pan matters most: the slow loop at the end
    // writes it per sample, and panGains would still read its last value here.
    osc.panModulation = 0.0f;
    osc.phaseOffset = 0.0f;
    osc.detuneModulation = 0.0f;
    osc.stereoModulation = 0.0f;
    osc.levelModulation = 0.0f;
    osc.wavePositionModulation = 0.0f;

    // With no wavetable, or one that reports itself busy, the oscillator is silent for the span.
    // For oscillator A the FM buffer then keeps the zeros from beginBlock.
    if (osc.getWavetable() == nullptr || osc.getWavetable()->isBusy())
        return;

    const int count = end - start;
    const float gain = MultiWaveTableOscillator::getUnisonGain (osc.getVoiceCount());
    // Wave position modulation is a share of the table, so it is scaled to frames: with 256
    // frames, 0.5 becomes 127.5.
    const float lastFrame = (float) (osc.getFrameCount() - 1);

    // The oscillator renders the span in one go from per-sample inputs; it recomputes its
    // increments only where pitch or detune moved.
    MultiWaveTableOscillator::BlockInputs inputs;
    if (pitchModulation != nullptr)
    {
        for (int n = start; n < end; ++n)
            oscillatorNote[n] = notePitchBuffer[n] + pitchModulation[n];
        // The inputs count from the start of the span, unlike the voice's buffers, hence the +
        // start on each pointer. Without modulation the pitch buffer is passed directly and
        // nothing is copied.
        inputs.baseNote = oscillatorNote + start;
    }
    else
    {
        inputs.baseNote = notePitchBuffer + start;
    }

    if (which == 0)
    {
        // Oscillator A has no FM, so its offset is the size of the modulation times the key
        // factor, and the sign is dropped.
        if (phaseModulation != nullptr)
        {
            for (int n = start; n < end; ++n)
                oscillatorPhase[n] = std::abs (phaseModulation[n]) * osc.keyFactor;
            inputs.phaseOffset = oscillatorPhase + start;
        }
    }
    else if (fmModulation != nullptr || fmAmount != 0.0f || phaseModulation != nullptr)
    {
        // FM swings the read phase both ways: wrap it into 0..1 rather than folding it,
        // as a fold (abs) bends every negative swing upwards and leaves a DC offset.
        // (Without FM or phase modulation every offset would be +0, the same as none.)
        const float fmDepth = fmAmount; // read once: the value callback may change it meanwhile
        auto offsetAt = [&] (int n)
        {
            // Works out one offset for the last samples that do not fill a vector. It must do the
            // same operations as the loop of four, or the sound would depend on how a block is
            // divided.
            const float fm = (fmModulation != nullptr ? fmDepth + fmModulation[n] : fmDepth) * fmBuffer[n];
            return (fm + (phaseModulation != nullptr ? std::abs (phaseModulation[n]) : 0.0f)) * osc.keyFactor;
        };

        // Four at a time with the same operations, std::floor included (floorExact4).
        const __m128 amount = _mm_set1_ps (fmDepth), key = _mm_set1_ps (osc.keyFactor), signMask = _mm_set1_ps (-0.0f);
        int n = start;
        for (; n + 4 <= end; n += 4)
        {
            // The FM amount is the knob plus its modulation and may be negative.
            const __m128 depth = fmModulation != nullptr ? _mm_add_ps (amount, _mm_loadu_ps (fmModulation + n)) : amount;
            const __m128 fm = _mm_mul_ps (depth, _mm_loadu_ps (fmBuffer + n));
            const __m128 phase = phaseModulation != nullptr ? _mm_andnot_ps (signMask, _mm_loadu_ps (phaseModulation + n))
                                                            : _mm_setzero_ps();
            const __m128 offset = _mm_mul_ps (_mm_add_ps (fm, phase), key);
            // Subtracting the floor wraps the offset: an amount of -0.5 on an FM value of 0.5
            // gives -0.25, whose floor is -1, so the stored phase is 0.75.
            _mm_storeu_ps (oscillatorPhase + n, _mm_sub_ps (offset, floorExact4 (offset)));
        }
        // Carries on from where the vectors stopped, for up to three samples.
        for (; n < end; ++n)
        {
            const float offset = offsetAt (n);
            oscillatorPhase[n] = offset - std::floor (offset);
        }
        inputs.phaseOffset = oscillatorPhase + start;
    }

    if (waveModulation != nullptr)
    {
        for (int n = start; n < end; ++n)
            oscillatorPosition[n] = waveModulation[n] * lastFrame;
        inputs.wavePositionModulation = oscillatorPosition + start;
    }
    if (detuneModulation != nullptr)
        inputs.detuneModulation = detuneModulation + start;
    if (stereoModulation != nullptr)
        inputs.stereoModulation = stereoModulation + start;
    if (levelModulation != nullptr)
        inputs.levelModulation = levelModulation + start;

    std::fill (oscillatorLeft + start, oscillatorLeft + end, 0.0f);
    std::fill (oscillatorRight + start, oscillatorRight + end, 0.0f);
    osc.renderBlock (inputs, oscillatorLeft + start, oscillatorRight + start, oscillatorFirst + start, count);

    // Shifts the oscillator's signal from -1..1 to 0..1 for use as oscillator B's FM: -1 gives 0
    // and 0 gives 0.5. It is taken before the pan, inversion and filter mix below, so those do not
    // alter the FM.
    if (which == 0)
        for (int n = start; n < end; ++n)
            fmBuffer[n] = (oscillatorFirst[n] + 1.0f) * 0.5f;

    // Works as a balance: in the middle both sides have full gain, and moving away lowers only the
    // far side. At 0.75 the left has 2 * 0.25 = 0.5 and the right 1, both times the unison gain.
    auto panGains = [&osc, gain] (float& leftGain, float& rightGain)
    {
        const float p = juce::jlimit (0.0f, 1.0f, osc.panSetting + osc.panModulation);
        leftGain = 2.0f * std::min (1.0f - p, 0.5f) * gain;
        rightGain = 2.0f * std::min (p, 0.5f) * gain;
    };

    if (panModulation == nullptr && mixModulation == nullptr)
    {
        // Gains and mix hold for the span: a loop the compiler turns into vectors.
        float leftGain, rightGain;
        panGains (leftGain, rightGain);
        const float mix = juce::jlimit (0.0f, 1.0f, mixSetting + 0.0f);
        const float direct = 1.0f - mix;
        float* const dryLeft = filterInput[0];
        float* const dryRight = filterInput[1];
        float* const mixLeft = filterInput[2];
        float* const mixRight = filterInput[3];
        // The two arguments are types, not run-time flags, so each call below builds its own loop
        // without the unused additions.
        const auto addInto = [&] (auto toDry, auto toMix)
        {
            for (int n = start; n < end; ++n)
            {
                float left = oscillatorLeft[n] * leftGain;
                float right = oscillatorRight[n] * rightGain;
                if (inverted)
                {
                    left = -left;
                    right = -right;
                }
                if constexpr (decltype (toDry)::value)
                {
                    dryLeft[n] += direct * left;
                    dryRight[n] += direct * right;
                }
                if constexpr (decltype (toMix)::value)
                {
                    mixLeft[n] += mix * left;
                    mixRight[n] += mix * right;
                }
            }
        };
        // A filter whose share is 0 would only add zeros: the filter inputs start at +0 and
        // are only added to, so they never hold -0, where adding +0 would change a bit.
        if (mix == 0.0f)
            addInto (std::true_type(), std::false_type());
        else if (direct == 0.0f)
            addInto (std::false_type(), std::true_type());
        else
            addInto (std::true_type(), std::true_type());
        // The loop below does the same work with pan and mix worked out per sample, and would add
        // the sound a second time.
        return;
    }

    for (int n = start; n < end; ++n)
    {
        if (panModulation != nullptr)
            osc.panModulation = panModulation[n];

        float leftGain, rightGain;
        panGains (leftGain, rightGain);

        float left = oscillatorLeft[n] * leftGain;
        float right = oscillatorRight[n] * rightGain;
        if (inverted)
        {
            left = -left;
            right = -right;
        }

        const float mix = juce::jlimit (0.0f, 1.0f, mixSetting + (mixModulation != nullptr ? mixModulation[n] : 0.0f));
        filterInput[0][n] += (1.0f - mix) * left;
        filterInput[1][n] += (1.0f - mix) * right;
        filterInput[2][n] += mix * left;
        filterInput[3][n] += mix * right;
    }
}

//==============================================================================
VardexVoice::FilterModulation VardexVoice::getFilterModulation (int f) const noexcept
{
    // Collects the buffers for one filter; an entry is null where no row leads to it. The values
    // are given by position, so their order must follow the fields of FilterModulation.
    const int offset = f * filterDestinationStride;
    auto buffer = [this, offset] (int destination) -> const float* { return router->getDestinationBuffer (destination + offset); };
    return { buffer (filter1Attack), buffer (filter1Hold), buffer (filter1Decay), buffer (filter1Sustain),
             buffer (filter1Release), buffer (filter1Env), buffer (filter1Cutoff) };
}

float VardexVoice::filterEnvelopeSample (int f, const FilterModulation& modulation, int n)
{
    // Gives the cutoff offset for one sample, where 1 stands for the 130 notes cutoffNoteAt
    // multiplies by. It advances the envelope, so it must be called in sample order and once per
    // sample, unless the envelope is resting.
    auto& envelope = filterEnvelope[f];
    auto& settings = filters[f];

    // Stage times are modulated only when the envelope enters a stage: the value at that sample
    // then holds for the whole stage. A later movement of the modulation has no effect until the
    // next one.
    if (envelope.hasStateChanged())
    {
        switch (envelope.getState())
        {
            case adsrAttack:
                // Modulation of 0.25 on a setting of 0.1 gives 2.1. Negative modulation can take
                // the sum below zero, so a tiny positive time is the least that is set, as for
                // decay and release.
                if (modulation.attack != nullptr)
                    envelope.setAttack (std::max (8.0f * modulation.attack[n] + settings.attack, 0.000001f));
                break;
            case adsrHold:
                if (modulation.hold != nullptr)
                    envelope.setHold (8.0f * modulation.hold[n] + settings.hold);
                break;
            case adsrDecay:
                // Sustain is taken here too because it is the level the decay falls to, not just
                // the level held afterwards.
                if (modulation.sustain != nullptr)
                    envelope.setSustainLevel (modulation.sustain[n] + settings.sustain);
                if (modulation.decay != nullptr)
                    envelope.setDecay (std::max (8.0f * modulation.decay[n] + settings.decay, 0.00001f));
                break;
            case adsrSustain:
                if (modulation.sustain != nullptr)
                    envelope.setSustainLevel (modulation.sustain[n] + settings.sustain);
                break;
            case adsrRelease:
                if (modulation.release != nullptr)
                    envelope.setRelease (std::max (8.0f * modulation.release[n] + settings.release, 0.00001f));
                break;
            default:
                break;
        }
    }

    // Depth modulation multiplies the amount and does not add to it, so a depth of 0 removes the
    // envelope from the cutoff.
    float amount = settings.envelopeAmount;
    if (modulation.depth != nullptr)
        amount *= modulation.depth[n];

    float e = 0.0f;
    // With an amount of 0 the envelope is not advanced: it stands still and continues from there
    // when the amount returns.
    if (amount != 0.0f)
        e = amount * envelope.getNextSample();
    // The cutoff's own modulation is added after the amount, so it works with the envelope turned
    // off.
    if (modulation.cutoff != nullptr)
        e += modulation.cutoff[n];
    return e;
}

namespace
{
/** The eight-lane part of driveSpan; returns how many samples it did. */
__attribute__ ((target ("avx2"))) int driveSpanAvx2 (float* samples, const float* amounts, float amount, int count) noexcept
{
    // Must be called only where hasAvx2 is true, as these instructions fail on other processors.
    // It does whole groups of eight and leaves up to seven samples to driveSpan.
    const __m256 one = _mm256_set1_ps (1.0f);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 a = amounts != nullptr ? _mm256_loadu_ps (amounts + i) : _mm256_set1_ps (amount);
        const __m256 x = _mm256_loadu_ps (samples + i);
        const __m256 driven = _mm256_cmp_ps (a, one, _CMP_GT_OQ);
        // If none of the eight exceeds 1, the samples are already right and are not written back.
        if (_mm256_movemask_ps (driven) == 0)
            continue;
        const __m256 y = tanh8 (_mm256_mul_ps (a, x));
        // Picks per lane between the driven and the untouched sample, so a drive that crosses 1
        // inside the group is handled exactly. A NaN drive compares as false and leaves its sample
        // alone.
        _mm256_storeu_ps (samples + i, _mm256_or_ps (_mm256_and_ps (driven, y), _mm256_andnot_ps (driven, x)));
    }
    return i;
}

// Asked once at start-up and kept, so the audio code only tests a constant.
const bool hasAvx2 = __builtin_cpu_supports ("avx2");
} // namespace

void VardexVoice::driveSpan (float* samples, const float* amounts, float amount, int count) noexcept
{
    // tanh (a x) where the drive a exceeds 1, the sample unchanged elsewhere; eight or four
    // lanes at a time give the same values.
    const __m128 one = _mm_set1_ps (1.0f);
    // The index passes from one width to the next: of 30 samples the eight-lane part does 24 where
    // it is available, the four-lane loop 4, and the padded block at the end 2.
    int i = 0;
    if (hasAvx2)
        i = driveSpanAvx2 (samples, amounts, amount, count);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 a = amounts != nullptr ? _mm_loadu_ps (amounts + i) : _mm_set1_ps (amount);
        const __m128 x = _mm_loadu_ps (samples + i);
        const __m128 driven = _mm_cmpgt_ps (a, one);
        if (_mm_movemask_ps (driven) == 0)
            continue;
        const __m128 y = tanh4 (_mm_mul_ps (a, x));
        _mm_storeu_ps (samples + i, _mm_or_ps (_mm_and_ps (driven, y), _mm_andnot_ps (driven, x)));
    }

    if (i < count)
    {
        // The last one to three samples are padded to a full vector and use the same tanh4 as the
        // rest. The spare lanes have a drive of 1, which does not exceed 1, and they are not
        // copied back.
        alignas (16) float x[4] {}, a[4] { 1.0f, 1.0f, 1.0f, 1.0f };
        for (int j = 0; i + j < count; ++j)
        {
            x[j] = samples[i + j];
            a[j] = amounts != nullptr ? amounts[i + j] : amount;
        }
        const __m128 av = _mm_load_ps (a), xv = _mm_load_ps (x);
        const __m128 driven = _mm_cmpgt_ps (av, one);
        _mm_store_ps (x, _mm_or_ps (_mm_and_ps (driven, tanh4 (_mm_mul_ps (av, xv))), _mm_andnot_ps (driven, xv)));
        for (int j = 0; i + j < count; ++j)
            samples[i + j] = x[j];
    }
}

bool VardexVoice::cutoffHoldsStill (int f, const FilterModulation& modulation) const noexcept
{
    // Without modulation the cutoff moves only with the knob's ramp and the envelope, and
    // an envelope that sits at its sustain level (or has ended) gives the same value at
    // every sample. An envelope without an amount is not run at all.
    if (modulation.depth != nullptr || modulation.cutoff != nullptr || filters[f].cutoffNote.isRamping())
        return false;
    if (filters[f].envelopeAmount == 0.0f)
        return true;
    // The other stages can end or move within the span, so they need the sample-by-sample path.
    const int state = filterEnvelope[f].getState();
    return state == adsrSustain || state == adsrIdle;
}

float VardexVoice::cutoffNoteAt (int f, const FilterModulation& modulation, int n)
{
    // Both the envelope and the knob's ramp move on by one sample here, so a second call for the
    // same sample would run them too fast. Note 60 with key tracking 0.5, a knob at 40 and an
    // envelope value of 0.1 gives 30 + 40 + 13 = 83.
    const float e = filterEnvelopeSample (f, modulation, n);
    return noteNumber * filters[f].keyTrack + filters[f].cutoffNote.getNextValue() + e * 130.0f;
}

void VardexVoice::blendSerial (int start, int end) noexcept
{
    // Filter 2's input takes the serial share of filter 1's output; filter 1 keeps the
    // parallel share.
    float* left1 = filterInput[0];
    float* right1 = filterInput[1];
    float* left = filterInput[2];
    float* right = filterInput[3];
    const auto blend = [=] (int n, float s, float pa)
    {
        // Filter 2's input is written first because it needs filter 1's output before that is
        // scaled. With s = 1 and pa = 0 the filters are fully in series: filter 2 hears only
        // filter 1, whose own output falls silent. With s = 0 and pa = 1 nothing changes.
        left[n] = pa * left[n] + s * left1[n];
        right[n] = pa * right[n] + s * right1[n];
        left1[n] *= pa;
        right1[n] *= pa;
    };

    // Resting shares make a loop the compiler turns into vectors.
    if (! serialAmount.isRamping() && ! parallelAmount.isRamping())
    {
        const float s = serialAmount.target, pa = parallelAmount.target;
        for (int n = start; n < end; ++n)
            blend (n, s, pa);
        return;
    }

    for (int n = start; n < end; ++n)
    {
        // Both ramps advance once per sample even when only one of them is moving; a resting ramp
        // returns its target.
        const float s = serialAmount.getNextValue();
        blend (n, s, parallelAmount.getNextValue());
    }
}

bool VardexVoice::prepareStateVariableFilter (int f, int start, int end)
{
    // Prepares cutoff, damping and drive for the span and returns whether the damping was filled.
    // For filter 2 the steps are ordered as blend, then drive, so its drive works on the blended
    // signal.
    auto& settings = filters[f];
    auto& drive = filterDrive[f];
    const int offset = f * filterDestinationStride;
    const float* resonanceModulation = router->getDestinationBuffer (filter1Res + offset);
    const float* driveModulation = router->getDestinationBuffer (filter1Drive + offset);
    const auto modulation = getFilterModulation (f);
    const double damping = settings.slope == 1 ? 2.5 : 5.0;
    float* left = filterInput[f * 2];
    float* right = filterInput[f * 2 + 1];

    drive.driveModulation = 0.0f;

    // What runs sample by sample on its own state (envelope, ramps, blend), then the drive
    // over the span; the stage itself runs in runFilters.
    job.cutoffHeld = cutoffHoldsStill (f, modulation);
    // One call stands for the whole span: nothing moves, so the resting envelope and ramp lose
    // nothing by not being advanced further.
    if (job.cutoffHeld)
        std::fill (spanCutoff + start, spanCutoff + end, cutoffHz (cutoffNoteAt (f, modulation, start)));
    else
        for (int n = start; n < end; ++n)
            spanCutoff[n] = cutoffHz (cutoffNoteAt (f, modulation, n));

    // Modulation takes the place of the resonance knob and is not added to it. It is scaled like
    // the knob, so 0.5 gives 2.5 on a single stage.
    if (resonanceModulation != nullptr)
        for (int n = start; n < end; ++n)
            spanDamping[n] = juce::jlimit (0.001f, 1.0f, resonanceModulation[n]) * damping;

    // Modulation adds up to four times its value: a drive of 1 with 0.5 gives 3. Only amounts
    // above 1 have an effect in driveSpan.
    if (driveModulation != nullptr)
        for (int n = start; n < end; ++n)
            spanDrive[n] = drive.drive + 4.0f * driveModulation[n];

    if (f == 1)
        blendSerial (start, end);

    const int count = end - start;
    // Leaves the member at the value of the span's last sample.
    if (driveModulation != nullptr)
        drive.driveModulation = 4.0f * driveModulation[end - 1];
    const float* driveAmounts = driveModulation != nullptr ? spanDrive + start : nullptr;
    driveSpan (left + start, driveAmounts, drive.drive, count);
    driveSpan (right + start, driveAmounts, drive.drive, count);
    return resonanceModulation != nullptr;
}

void VardexVoice::prepareLadderFilter (int f, int start, int end)
{
    // Runs the ladder's smoothers ahead of the filter and writes down their values, so runFilters
    // can process several ladders together without touching the smoothers. Unlike the state
    // variable path, this one applies no drive.
    auto& filter = ladder[f];
    const int offset = f * filterDestinationStride;
    const float* resonanceModulation = router->getDestinationBuffer (filter1Res + offset);
    const auto modulation = getFilterModulation (f);

    auto smooth = [&] (int n)
    {
        filter.advanceSmoothers();
        ladderCutoffTransform[n] = filter.getCutoffTransformValue();
        ladderResonance[n] = filter.getScaledResonanceValue();
    };
    auto step = [&] (int n)
    {
        if (resonanceModulation != nullptr)
        {
            const float r = juce::jlimit (0.001f, 1.0f, resonanceModulation[n]);
            // The target is passed on only when it differs from the last one sent, so a steady
            // modulation does not set the resonance again at each sample.
            if (r != ladderResonanceTarget[f])
            {
                ladderResonanceTarget[f] = r;
                filter.setResonance (r);
            }
        }

        filter.setClampedCutoff ((float) cutoffHz (cutoffNoteAt (f, modulation, n)));
        // On the first sample after a silent start the smoothers jump, so the note does not sweep
        // from the cutoff of an older one. This must follow the setting of cutoff and resonance,
        // as these are the targets jumped to, and come before their values are recorded.
        if (ladderJumpPending[f])
        {
            filter.jumpToTargets();
            ladderJumpPending[f] = false;
        }
        smooth (n);
    };

    if (resonanceModulation == nullptr && cutoffHoldsStill (f, modulation))
    {
        // The targets are set at the first sample and stay; only the smoothing moves on.
        step (start);
        // Smoothers may still be on their way to targets that no longer change. Once they rest,
        // the first sample's values hold for the span; for a span of one sample the fills are
        // empty.
        if (filter.areSmoothersMoving())
        {
            for (int n = start + 1; n < end; ++n)
                smooth (n);
        }
        else
        {
            std::fill (ladderCutoffTransform + start + 1, ladderCutoffTransform + end, ladderCutoffTransform[start]);
            std::fill (ladderResonance + start + 1, ladderResonance + end, ladderResonance[start]);
        }
    }
    else
    {
        for (int n = start; n < end; ++n)
            step (n);
    }

    // Filter 1 has already been run at this point, so its buffers hold output and not input.
    if (f == 1)
        blendSerial (start, end);
}

//==============================================================================
void VardexVoice::renderAmplifier (int start, int end)
{
    // Fills the amplitude buffer with envelope, volume and velocity, which writeBuses applies to
    // the filtered sound.
    const float* attack = router->getDestinationBuffer (envelopeAttack);
    const float* decay = router->getDestinationBuffer (envelopeDecay);
    const float* sustain = router->getDestinationBuffer (envelopeSustain);
    const float* release = router->getDestinationBuffer (envelopeRelease);
    const float* volume = router->getDestinationBuffer (masterVolume);

    amplitudeEnvelope.attackModulation = 0.0f;
    amplitudeEnvelope.decayModulation = 0.0f;
    amplitudeEnvelope.sustainModulation = 0.0f;
    amplitudeEnvelope.releaseModulation = 0.0f;

    // A held note sits at the sustain level, where the stage-time inputs are not read.
    if (amplitudeEnvelope.holdSustainFor (end - start))
    {
        // Leaves the modulation members as the per-sample loop would, so the envelope finds
        // current values when the next stage begins.
        const int last = end - 1;
        if (attack != nullptr) amplitudeEnvelope.attackModulation = attack[last];
        if (decay != nullptr) amplitudeEnvelope.decayModulation = decay[last];
        if (sustain != nullptr) amplitudeEnvelope.sustainModulation = sustain[last];
        if (release != nullptr) amplitudeEnvelope.releaseModulation = release[last];

        const float level = amplitudeEnvelope.getOutput();
        for (int n = start; n < end; ++n)
        {
            float g = volumeGain;
            // Volume modulation is added to the gain and the sum kept within 0..1, so 0.8 plus 0.5
            // gives 1. Without modulation the gain is used as it stands.
            if (volume != nullptr)
                g = juce::jlimit (0.0f, 1.0f, g + volume[n]);
            // The velocity ramp moves per sample in this path as well; a single value for the span
            // would make steps in a gain that is still gliding.
            if (velocityEnabled)
                g *= velocityRamp.getNextValue();
            amplitudeBuffer[n] = level * g;
        }
        return;
    }

    for (int n = start; n < end; ++n)
    {
        // The modulation must be in place before getNextSample further down, which uses it for
        // this sample.
        if (attack != nullptr) amplitudeEnvelope.attackModulation = attack[n];
        if (decay != nullptr) amplitudeEnvelope.decayModulation = decay[n];
        if (sustain != nullptr) amplitudeEnvelope.sustainModulation = sustain[n];
        if (release != nullptr) amplitudeEnvelope.releaseModulation = release[n];

        float g = volumeGain;
        if (volume != nullptr)
            g = juce::jlimit (0.0f, 1.0f, g + volume[n]);
        if (velocityEnabled)
            g *= velocityRamp.getNextValue();

        amplitudeBuffer[n] = amplitudeEnvelope.getNextSample() * g;
    }
}

void VardexVoice::writeBuses (int start, int end)
{
    // The buses belong to the synthesiser and are shared, so the voice adds to them and does not
    // overwrite. Only the first pointer is tested, which means the six must be set together or not
    // at all.
    float* const* buses = shared.buses;
    if (buses[0] == nullptr)
        return;

    // One pass per pair that something reads (the two racks read at most two of the three).
    const bool* read = shared.busesRead;
    const auto addPair = [this, start, end] (float* left, float* right, const float* fromLeft, const float* fromRight,
                                             const float* alsoLeft, const float* alsoRight)
    {
        auto add = [] (float* bus, __m128 value) { _mm_storeu_ps (bus, _mm_add_ps (_mm_loadu_ps (bus), value)); };
        int n = start;
        for (; n + 4 <= end; n += 4)
        {
            const __m128 a = _mm_loadu_ps (amplitudeBuffer + n);
            __m128 x = _mm_loadu_ps (fromLeft + n), y = _mm_loadu_ps (fromRight + n);
            // The second source is given only for the pair that carries the sum of both filters.
            // The sources are added before the amplitude is applied, here and in the scalar loop,
            // so both round alike.
            if (alsoLeft != nullptr)
            {
                x = _mm_add_ps (x, _mm_loadu_ps (alsoLeft + n));
                y = _mm_add_ps (y, _mm_loadu_ps (alsoRight + n));
            }
            add (left + n, _mm_mul_ps (a, x));
            add (right + n, _mm_mul_ps (a, y));
        }
        for (; n < end; ++n)
        {
            const float a = amplitudeBuffer[n];
            left[n] += a * (alsoLeft != nullptr ? fromLeft[n] + alsoLeft[n] : fromLeft[n]);
            right[n] += a * (alsoRight != nullptr ? fromRight[n] + alsoRight[n] : fromRight[n]);
        }
    };
    // Pair 0 carries filter 1, pair 1 filter 2 and pair 2 their sum. Without a read list the three
    // pairs are written.
    if (read == nullptr || read[0])
        addPair (buses[0], buses[1], filterInput[0], filterInput[1], nullptr, nullptr);
    if (read == nullptr || read[1])
        addPair (buses[2], buses[3], filterInput[2], filterInput[3], nullptr, nullptr);
    if (read == nullptr || read[2])
        addPair (buses[4], buses[5], filterInput[0], filterInput[1], filterInput[2], filterInput[3]);
}

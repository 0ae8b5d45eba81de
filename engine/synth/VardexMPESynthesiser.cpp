/*
 * Renders the modulation signals that all voices share into rows of per-sample values, applies the
 * modulation matrix to them and then renders the voices, which read the same rows through
 * pointers. connectToState creates the matrix router, without which the rows are not rendered.
 * addVoice copies the bus pointers, so setBuses has to run before it. Note callbacks restart or
 * release the shared generators, and matrix callbacks keep the flags that decide which of them
 * run. Voice count changes asked for on the audio thread are parked for the message thread.
 */
#include "engine/synth/VardexMPESynthesiser.h"
#include "core/ScopedOptionalLock.h"
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/Utilities.h"
#include <cmath>

using namespace calvet;

namespace
{
// Modulation destinations: "LFO 1 Level" is 51 and "LFO 1 Speed" is 55.
constexpr int lfoLevelDestinationBase = 50;
// The index k counts from 0, so a destination is base + 1 + k: the fourth LFO's speed is 54 + 1 +
// 3 = 58.
constexpr int lfoSpeedDestinationBase = 54;
}

VardexMPESynthesiser::VardexMPESynthesiser()
{
    // Both count as used until matrixReloaded, called at the end of connectParameters, reads the
    // real use from the matrix rows.
    adsr1.isUsed = true;
    adsr2.isUsed = true;

    // Polls for rebuild requests made off the message thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        pendingRebuildTimer.startTimer (25);
}

VardexMPESynthesiser::~VardexMPESynthesiser()
{
    // Stopped first, so no rebuild request is picked up while the object is being taken apart.
    pendingRebuildTimer.stopTimer();

    if (pluginState != nullptr)
        pluginState->getModulationMatrixState()->removeListener (this);

    // The voices refer to this synthesiser's rows and expression sources. Their routers take
    // the matrix lock (the processor's callback lock) as they are deleted: taking it first keeps
    // the order of every other path, callback lock and then voice lock.
    const calvet::ScopedOptionalLock sl (pluginState != nullptr ? &pluginState->getModulationMatrixState()->getLock() : nullptr);
    // Done here and not left to the base destructor, which runs only after the rows and expression
    // sources have been destroyed.
    clearVoices();
}

// Copies six pointers, not samples. Voices already added keep the pointers they were given in
// addVoice.
void VardexMPESynthesiser::setBuses (float* const* busPointers) noexcept
{
    for (int i = 0; i < 6; ++i)
        buses[i] = busPointers[i];
}

void VardexMPESynthesiser::setBusesRead (bool filter1, bool filter2, bool sum) noexcept
{
    busesRead[0] = filter1;
    busesRead[1] = filter2;
    busesRead[2] = sum;
}

void VardexMPESynthesiser::prepare (double rate, int)
{
    setCurrentPlaybackSampleRate (rate);
}

const float* VardexMPESynthesiser::getDestinationBuffer (int destination) const noexcept
{
    // The result is null until connectToState has run, so callers have to check it.
    return router != nullptr ? router->getDestinationBuffer (destination) : nullptr;
}

//==============================================================================
void VardexMPESynthesiser::connectToState (PluginState& state)
{
    pluginState = &state;
    auto& matrix = *state.getModulationMatrixState();

    router = std::make_unique<ModulationMatrix> (matrix);
    // The index is the matrix's source number: 1 and 2 are the ADSRs, 3 to 5 the modulation
    // envelopes, 6 to 9 the LFOs, 10 to 17 the expressions and 18 to 20 the macros.
    // modulationSourceUsageChanged relies on the same numbers, so a change here has to be made
    // there too.
    sourceBuffers[1] = rows[8].data();
    sourceBuffers[2] = rows[9].data();
    for (int j = 0; j < 3; ++j)
        sourceBuffers[3 + j] = rows[(size_t) (5 + j)].data();
    for (int k = 0; k < 4; ++k)
        sourceBuffers[6 + k] = rows[(size_t) (1 + k)].data();
    for (int j = 0; j < 8; ++j)
        sourceBuffers[10 + j] = rows[(size_t) (17 + j)].data();
    for (int m = 0; m < 3; ++m)
        sourceBuffers[18 + m] = rows[(size_t) (10 + m)].data();
    router->setSourceBuffers (sourceBuffers);

    static const char* const expressionShapes[] = { "ex1Sh", "ex2Sh", "ex3Sh", "ex4Sh", "ex5Sh", "ex6Sh", "ex7Sh", "ex8Sh" };
    for (int j = 0; j < 8; ++j)
        expressions[j].setCurve (state.getEnvelopeStages (expressionShapes[j]));

    // The destructor undoes this registration; the matrix state would otherwise keep a pointer to
    // a deleted listener.
    matrix.addListener (this);
    pitchWheelParameter = state.getParameter ("pWheel");

    lfoOscillator.attachWave1 (state.getWavetable ("l1Wa"));
    lfoOscillator.attachWave2 (state.getWavetable ("l2Wa"));
    lfoOscillator.attachWave3 (state.getWavetable ("l3Wa"));
    lfoOscillator.attachWave4 (state.getWavetable ("l4Wa"));

    static const char* const modulationShapes[] = { "mEn1", "mEn2", "mEn3" };
    for (int j = 0; j < 3; ++j)
    {
        modulationEnvelopes[j] = std::make_unique<ModulationEnvelope> (&state.tempo);
        modulationEnvelopes[j]->setModel (state.getEnvelopeStages (modulationShapes[j]));
        // If the rate was set before these envelopes existed, they take it from currentRate; later
        // changes reach them through setCurrentPlaybackSampleRate.
        modulationEnvelopes[j]->setSampleRate (currentRate);
    }

    for (int m = 0; m < 3; ++m)
    {
        const juce::String id = "mac" + juce::String (m + 1);
        // Sets only a target, so a jump of the control is spread over the macro's ramp of 0.05 s.
        state.addParameterCallback (id, [this, m] (float x) { macros[m].setTarget (x); }, true);
    }
    state.addParameterCallback ("spa1", [this] (float x) { mpeMode = x != 0.0f; }, true);

    // Has to come last: it ends in matrixReloaded, which needs the router and the envelopes
    // created above.
    connectParameters (state);
}

void VardexMPESynthesiser::setLfoRate (int k, float hz)
{
    lfoRate[k] = hz;
    // Keeps the rate as a MIDI note number too, because the oscillator takes notes: 440 Hz gives
    // 69, and 1 Hz gives about -36.4.
    lfoRatePitch[k] = (float) (12.0 * std::log2 ((double) hz * (double) (1.0f / 440.0f)) + 69.0);
}

void VardexMPESynthesiser::connectParameters (PluginState& state)
{
    auto add = [&state] (const juce::String& id, std::function<void (float)> callback)
    {
        state.addParameterCallback (id, std::move (callback), true);
    };

    // Stored one below the parameter, so the per-key restart that noteOn tests for as 1 is
    // parameter value 2.
    for (int j = 0; j < 3; ++j)
        add ("m" + juce::String (j + 1) + "Trig", [this, j] (float x) { modulationEnvelopeTrigger[j] = nearest (x) - 1; });

    for (int k = 0; k < 4; ++k)
    {
        const juce::String l = "l" + juce::String (k + 1);
        const bool bipolarFirst = k == 1 || k == 2;
        // Moves the running LFO at once and also sets where a retrigger restarts it; the offset is
        // kept separately for the host-position sync in renderNextSubBlock.
        auto phase = [this, k] (float x)
        {
            lfoPhaseOffset[k] = x;
            lfoOscillator.phases[k] = x;
            lfoOscillator.startPhases[k] = x;
        };
        auto bipolar = [this, k] (float x) { lfoOscillator.bipolar[k] = x; };

        add (l + "Sp", [this, k] (float x) { setLfoRate (k, x); });
        add (l + "Ga", [this, k] (float x) { lfoOscillator.levels[k] = x; });
        add (l + "Re", [this, k] (float x) { lfoRetrigger[k] = x != 0.0f; });
        if (bipolarFirst)
        {
            add (l + "Bi", bipolar);
            add (l + "Ph", phase);
        }
        else
        {
            add (l + "Ph", phase);
            add (l + "Bi", bipolar);
        }
        // Each step down from 3 raises the LFO by an octave: 3 gives 0 semitones, 2 gives +12 and
        // 5 gives -24. It counts only while the LFO follows the note.
        add (l + "Oc", [this, k] (float x) { lfoOctave[k] = (x - 3.0f) * -12.0f; });
        // An exponential control: 0 gives about 1, 0.5 gives (100 - 1) * 0.00010001, about 0.0099,
        // and 1 gives 0.
        add (l + "Sm", [this, k] (float x)
             { lfoOscillator.smoothing[k] = (float) ((std::pow (10000.0, 1.0 - (double) x) - 1.0) * 0.00010001); });
        add (l + "Os", [this, k] (float x) { lfoOscMode[k] = x != 0.0f; });
    }

    for (int e = 0; e < 2; ++e)
    {
        // The callbacks capture the member this refers to, not the loop's local name, so they stay
        // valid after the loop ends.
        auto& envelope = e == 0 ? adsr1 : adsr2;
        const juce::String prefix = e == 0 ? "e1" : "e2";
        add (prefix + "At", [&envelope] (float x) { envelope.setAttack (x); });
        add (prefix + "De", [&envelope] (float x) { envelope.setDecay (x); });
        add (prefix + "Su", [&envelope] (float x) { envelope.setSustainLevel (x); });
        add (prefix + "Re", [&envelope] (float x) { envelope.setRelease (x); });
    }

    // Rows that were in the matrix before the listener was added are picked up by this one full
    // pass.
    matrixReloaded (true);
}

void VardexMPESynthesiser::requestVoiceCount (int count)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();

    // Any thread but the audio thread may rebuild at once. The audio thread's id is noted whenever
    // it handles MIDI or renders.
    if (onMessageThread || juce::Thread::getCurrentThreadId() != audioThread.load())
    {
        // Drops an older parked request, which the timer would otherwise apply on top of this
        // newer count.
        pendingVoiceCount = -1;
        if (rebuildVoices)
            rebuildVoices (count);
        return;
    }

    // Lock-free and allocation-free: the message thread's timer picks it up.
    pendingVoiceCount = std::max (0, count);
}

void VardexMPESynthesiser::handlePendingVoiceCount()
{
    // Reads and clears in one step, so each request is served once and one arriving afterwards
    // waits for the next poll. Since requests are clipped to 0 or more, -1 can mean that none is
    // waiting.
    const int count = pendingVoiceCount.exchange (-1);
    if (count >= 0 && rebuildVoices)
        rebuildVoices (count);
}

void VardexMPESynthesiser::addVoice (VardexVoice* voice)
{
    if (voice == nullptr)
        return;

    addQuixVoice (voice);
    {
        // The render walk's list of voices, sized here so the audio thread never grows it.
        const juce::ScopedLock sl (voicesLock);
        // The list grows but does not shrink, and renderVoices uses only the entries it has filled
        // in the current block.
        renderingVoices.resize (std::max (renderingVoices.size(), (size_t) voices.size()));
    }

    // The voices get addresses of the shared rows, so they read what each block has just written
    // without copying it.
    VardexVoice::SharedInputs inputs;
    for (int k = 0; k < 4; ++k)
        inputs.lfoBuffers[k] = rows[(size_t) (1 + k)].data();
    for (int j = 0; j < 3; ++j)
        inputs.modulationEnvelopeBuffers[j] = rows[(size_t) (5 + j)].data();
    for (int m = 0; m < 3; ++m)
        inputs.macroBuffers[m] = rows[(size_t) (10 + m)].data();
    for (int j = 0; j < 8; ++j)
        inputs.expressionTwins[j] = &expressions[j];
    inputs.sampleLeft = sharedSampleLeft;
    inputs.sampleRight = sharedSampleRight;
    for (int b = 0; b < 6; ++b)
        inputs.buses[b] = buses[b];
    inputs.busesRead = busesRead;
    voice->setSharedInputs (inputs);
}

//==============================================================================
void VardexMPESynthesiser::setCurrentPlaybackSampleRate (double rate)
{
    // A rate of zero or less is ignored, leaving the previous rate and ramp lengths in force.
    if (rate <= 0.0)
        return;

    currentRate = rate;
    lfoOscillator.setSampleRate (rate);
    adsr1.setSampleRate (rate);
    adsr2.setSampleRate (rate);
    for (auto& envelope : modulationEnvelopes)
        if (envelope != nullptr)
            envelope->setSampleRate (rate);

    for (auto& macro : macros)
    {
        macro.length = (int) std::floor (0.05 * rate);
        // Jumps to the target, since a ramp under way was counted in samples of the old rate.
        macro.setCurrentAndTarget (macro.target);
    }

    for (auto& source : expressions)
        source.setSampleRate (rate);

    sharedSamplePlayer.setHostSampleRate (rate);

    // Comes last, so the shared generators already run at the new rate when the notes are ended
    // and the voices get theirs.
    QuixMPESynthesiser::setCurrentPlaybackSampleRate (rate);
}

//==============================================================================
void VardexMPESynthesiser::noteOn (int heldKeyCount)
{
    const auto& held = getQuixInstrument();
    sharedSamplePlayer.sharedNoteOn ((int) held.currentNote, held.keysDown);

    for (int k = 0; k < 4; ++k)
        if (lfoRetrigger[k])
            lfoOscillator.phases[k] = lfoOscillator.startPhases[k];

    // The ADSRs restart at every key, even while others are held, unlike the modulation envelopes
    // below.
    for (auto* envelope : { &adsr1, &adsr2 })
    {
        envelope->resetOutput();
        envelope->noteOn();
    }

    for (int j = 0; j < 3; ++j)
    {
        auto* envelope = modulationEnvelopes[j].get();
        if (envelope == nullptr)
            continue;

        // Only the first key of a group triggers. A second key held with it reports 2 and reaches
        // just the envelopes whose trigger setting is 1.
        if (heldKeyCount == 1)
            envelope->requestTrigger();

        // Restarts from the level the envelope is at, so a retrigger in mid-flight causes no jump.
        if (modulationEnvelopeTrigger[j] == 1)
            envelope->restartFromCurrentOutput();
    }
}

void VardexMPESynthesiser::noteOff (int heldKeyCount)
{
    // Releasing one of two held keys reports 1 and changes nothing; the shared envelopes go into
    // release only with the last key.
    if (heldKeyCount != 0)
        return;

    for (auto& envelope : modulationEnvelopes)
    {
        if (envelope == nullptr)
            continue;
        envelope->requestRelease();
    }

    for (auto* envelope : { &adsr1, &adsr2 })
        envelope->noteOff();
}

//==============================================================================
void VardexMPESynthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    // Noted before the message is handled, because a controller can move a learned parameter and
    // requestVoiceCount needs to know which thread it is on.
    audioThread = juce::Thread::getCurrentThreadId();
    QuixMPESynthesiser::handleMidiEvent (message);
}

void VardexMPESynthesiser::handleController (int, int number, int value)
{
    const juce::ScopedLock sl (controllerLock);
    const float v = (float) value / 127.0f;

    // Outside MPE mode controller 1 belongs to the mod wheel and can't be learned; in MPE mode it
    // is treated like the other controllers.
    if (number == 1 && ! mpeMode)
    {
        modWheelDisplay = v;
        modWheelPending = true;
        // Takes the voice locks while controllerLock is held, so code needing both has to take
        // controllerLock first.
        QuixMPESynthesiser::setModWheel (value);
        return;
    }

    if (pluginState == nullptr)
        return;

    auto& request = pluginState->midiLearnRequest;

    if (request.learn.load())
    {
        // The exchange empties the request as it reads it, so one request can't bind two
        // controllers. The message that teaches a parameter does not move it.
        if (auto* parameter = request.parameter.exchange (nullptr))
        {
            bool present = false;
            // A second entry for the same parameter would make the loop at the end set it twice
            // for each message.
            for (int i = 0; i < numLearnedParameters; ++i)
                present = present || learnedParameters[(size_t) i] == parameter;
            if (! present && numLearnedParameters < maxLearnedParameters)
                learnedParameters[(size_t) numLearnedParameters++] = parameter;
            parameter->learnedController = number;
        }
        request.learn = false;
        return;
    }

    if (request.unlearn.load())
    {
        if (auto* parameter = request.parameter.exchange (nullptr))
        {
            // Closes the gap in place and keeps the order: removing B from A, B, C leaves A, C and
            // a count of 2.
            int kept = 0;
            for (int i = 0; i < numLearnedParameters; ++i)
                if (learnedParameters[(size_t) i] != parameter)
                    learnedParameters[(size_t) kept++] = learnedParameters[(size_t) i];
            numLearnedParameters = kept;
            // No controller number is negative, so -1 matches no message.
            parameter->learnedController = -1;
            request.unlearn = false;
            return;
        }
    }

    for (int i = 0; i < numLearnedParameters; ++i)
    {
        auto* parameter = learnedParameters[(size_t) i];
        // There is no early exit: several parameters may have learned the same controller, and all
        // of them move.
        if (parameter->learnedController == number)
        {
            // setValue alone does not tell JUCE's listeners, so the change is sent out separately.
            parameter->setValue (v);
            parameter->sendValueChangedMessageToListeners (v);
        }
    }
}

void VardexMPESynthesiser::handlePitchWheel (int value)
{
    if (mainScreenFlag == nullptr || ! mainScreenFlag->load (std::memory_order_relaxed))
        return;

    const juce::ScopedLock sl (controllerLock);
    if (pitchWheelParameter != nullptr)
    {
        // Scales the 14-bit value to 0..1 and leaves it with a flag. The audible bend does not
        // depend on this, as handleMidiEvent sends it to the voices itself.
        pitchWheelDisplay = (float) value / 16383.0f;
        pitchWheelPending = true;
    }
}

//==============================================================================
void VardexMPESynthesiser::modulationSourceUsageChanged (int sourceIndex, bool inUse, bool)
{
    if (sourceIndex == 1)
        adsr1.isUsed = inUse;
    else if (sourceIndex == 2)
        adsr2.isUsed = inUse;
    else if (sourceIndex >= 3 && sourceIndex <= 5)
    {
        // Sources 3 to 5 map to envelopes 0 to 2, which may not have been created yet.
        if (auto* envelope = modulationEnvelopes[sourceIndex - 3].get())
            envelope->isUsed = inUse;
    }
    else if (sourceIndex >= 6 && sourceIndex <= 9 && router != nullptr)
        lfoInUse = router->isAnyLfoUsed();
}

void VardexMPESynthesiser::matrixReloaded (bool rebuild)
{
    if (! rebuild || pluginState == nullptr || router == nullptr)
        return;

    auto& matrix = *pluginState->getModulationMatrixState();
    // Indexed by source number, so entry 0 stays unused. A source counts as used if at least one
    // enabled row reads it.
    bool used[6] {};
    for (int r = 0; r < matrix.getRowCount(); ++r)
        if (auto* row = matrix.getRow (r))
            if (row->isEnabled() && row->sourceIndex >= 1 && row->sourceIndex <= 5)
                used[row->sourceIndex] = true;

    adsr1.isUsed = used[1];
    adsr2.isUsed = used[2];
    for (int j = 0; j < 3; ++j)
        if (modulationEnvelopes[j] != nullptr)
            modulationEnvelopes[j]->isUsed = used[3 + j];

    lfoInUse = router->isAnyLfoUsed();
    router->rebuildRoutes();
    // Null serves as well as a row here, because the callee ignores its argument and checks all
    // the LFO levels again.
    matrixRowUpdated (nullptr);
}

void VardexMPESynthesiser::matrixRowUpdated (ModulationMatrixState::Row*)
{
    if (pluginState == nullptr)
        return;

    auto& matrix = *pluginState->getModulationMatrixState();
    // Lets the render loop skip the level multiplication for an LFO that no enabled row modulates.
    for (int k = 0; k < 4; ++k)
        lfoLevelModulated[k] = matrix.hasEnabledRowTo (lfoLevelDestinationBase + 1 + k);
}

//==============================================================================
void VardexMPESynthesiser::renderNextSubBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    audioThread = juce::Thread::getCurrentThreadId();

    // Only the shared rows are limited to bufferSize; the voices are still given the span as it
    // was asked for.
    const int start = juce::jlimit (0, bufferSize, startSample);
    const int end = juce::jlimit (start, bufferSize, startSample + numSamples);

    if (router != nullptr && end > start)
    {

        // The router's span calls take the end before the start, the reverse of the oscillator's
        // renderBlock.
        router->clearGlobalDestinations (end, start);

        if (hostPosition != nullptr && hostPosition->isPlaying)
        {
            for (int k = 0; k < 4; ++k)
            {
                // Retriggered LFOs take their phase from the note and note-following ones have no
                // fixed period, so neither is tied to the song position; a rate of zero would
                // divide by zero.
                if (lfoRetrigger[k] || lfoOscMode[k] || lfoRate[k] <= 0.0f)
                    continue;
                // Rounds to whole samples: 2 Hz at 48000 Hz gives 24000.
                const auto period = (juce::int64) (currentRate / lfoRate[k] + 0.49999);
                // A rate above about twice the sample rate rounds to 0, and the remainder below
                // can't be taken by 0.
                if (period <= 0)
                    continue;
                // At sample 30000 with a period of 24000 the fraction is 6000 / 24000 = 0.25; an
                // offset of 0.9 makes it 1.15, which wraps to 0.15.
                float phase = (float) (hostPosition->timeInSamples % period) / (float) period + lfoPhaseOffset[k];
                if (phase > 1.0f)
                    phase -= 1.0f;
                lfoOscillator.phases[k] = phase;
                lfoOscillator.startPhases[k] = phase;
            }
        }

        router->clearLfoDestinations (end, start);

        // Rows 1..9 (LFOs, modulation envelopes, ADSRs) read as zeros while their generator
        // is unused: such a row is cleared whole once, when its generator stops writing it.
        const bool lfosWrite = lfoInUse;
        // The flags are read once for the whole span, so clearing and rendering agree even if a
        // matrix change flips one in between.
        bool written[10] { false, lfosWrite, lfosWrite, lfosWrite, lfosWrite, false, false, false, adsr1.isUsed, adsr2.isUsed };
        calvet::ModulationEnvelope* envelopes[3] {};
        for (int j = 0; j < 3; ++j)
            if (auto* envelope = modulationEnvelopes[j].get(); envelope != nullptr && envelope->isUsed)
            {
                envelopes[j] = envelope;
                written[5 + j] = true;
            }
        for (size_t r = 1; r <= 9; ++r)
        {
            if (written[r])
                rowHoldsZeros[r] = false;
            else if (! rowHoldsZeros[r])
            {
                rows[r].fill (0.0f);
                rowHoldsZeros[r] = true;
            }
        }

        const float note = (float) getQuixInstrument().currentNote;
        // Row 0 holds the current note for LFOs that follow the keyboard.
        std::fill (rows[0].begin() + start, rows[0].begin() + end, note);

        for (int j = 0; j < 8; ++j)
            expressions[j].renderInto (rows[(size_t) (17 + j)].data() + start, end - start);
        for (int m = 0; m < 3; ++m)
        {
            auto& row = rows[(size_t) (10 + m)];
            // A macro at rest has one value for the whole span, so a single read is enough.
            if (! macros[m].isRamping())
                std::fill (row.begin() + start, row.begin() + end, macros[m].getNextValue());
            else
                for (int n = start; n < end; ++n)
                    row[(size_t) n] = macros[m].getNextValue();
        }
        // The ADSRs and modulation envelopes are written before the LFOs, so their values are in
        // place when the per-sample routes run.
        if (written[8])
            for (int n = start; n < end; ++n)
                rows[8][(size_t) n] = adsr1.getNextSample();
        if (written[9])
            for (int n = start; n < end; ++n)
                rows[9][(size_t) n] = adsr2.getNextSample();
        for (int j = 0; j < 3; ++j)
            if (auto* envelope = envelopes[j])
                for (int n = start; n < end; ++n)
                    rows[(size_t) (5 + j)][(size_t) n] = envelope->getNextSample();

        if (lfosWrite)
        {
            const float* speed[4];
            const float* level[4];
            for (int k = 0; k < 4; ++k)
            {
                speed[k] = router->getDestinationBuffer (lfoSpeedDestinationBase + 1 + k);
                // Null means unmodulated and leaves the LFO at its own level. The buffer of a
                // destination without a row would hold no usable factor.
                level[k] = lfoLevelModulated[k] ? router->getDestinationBuffer (lfoLevelDestinationBase + 1 + k) : nullptr;
            }

            // Without routes into the LFO band nothing moves the notes within the span.
            if (! router->hasActiveLfoRoutes())
            {
                // The same formula as in the per-sample branch, with the speed modulation at 0.
                // The note is read once, as row 0 is constant over the span.
                for (int k = 0; k < 4; ++k)
                    lfoOscillator.notes[k] = lfoOscMode[k] ? lfoOctave[k] + rows[0][(size_t) start] + 0.0f
                                                           : (1.0f - 2.0f * 0.0f) * lfoRatePitch[k];
                float* const outputs[4] = { rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data() };
                lfoOscillator.renderBlock (outputs, start, end);
            }
            else for (int n = start; n < end; ++n)
            {
                for (int k = 0; k < 4; ++k)
                {
                    // Speed comes from the sample before, because the routes for sample n run only
                    // after the LFOs have rendered it; this breaks the loop when LFOs modulate
                    // each other. The max keeps the first sample from reading ahead of the buffer.
                    const float s = speed[k] != nullptr ? speed[k][std::max (n - 1, 0)] : 0.0f;
                    // Following the note, s adds semitones. Otherwise it scales the note number
                    // towards 0: -36 with s at 0.25 becomes -18, about 2.8 times the rate.
                    lfoOscillator.notes[k] = lfoOscMode[k] ? lfoOctave[k] + rows[0][(size_t) n] + s
                                                           : (1.0f - 2.0f * s) * lfoRatePitch[k];
                }
                lfoOscillator.render (rows[1][(size_t) n], rows[2][(size_t) n], rows[3][(size_t) n], rows[4][(size_t) n]);
                // Has to sit between rendering and the level multiplication, since it works out
                // the level for this same sample.
                router->applyRoutesAtSample (n);
                for (int k = 0; k < 4; ++k)
                    if (level[k] != nullptr)
                        rows[(size_t) (1 + k)][(size_t) n] *= level[k][n];
            }
        }

        // Runs once all source rows are complete for the span.
        router->applyGlobalRoutes (end, start);
    }

    // The shared playback runs only while the voices' sample section reads it (every
    // voice has the same settings).
    if (auto* first = dynamic_cast<VardexVoice*> (voices.getFirst());
        first != nullptr && first->sampleEnabled && ! first->samplePerVoice && end > start)
    {
        sharedSamplePlayer.keyTracking = first->sampleKeyTracking;
        sharedSamplePlayer.loop = first->sampleLoop;
        sharedSamplePlayer.pitchOffset = first->samplePitch;
        sharedSamplePlayer.renderBlock ((float) getQuixInstrument().currentNote,
                                        sharedSampleLeft + start, sharedSampleRight + start, end - start);
    }

    // Comes last, because the voices read the rows, destinations and shared sample written above.
    renderVoices (output, startSample, numSamples);
}

void VardexMPESynthesiser::renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! filtersRunTogether)
    {
        juce::MPESynthesiser::renderNextSubBlock (output, startSample, numSamples);
        return;
    }

    // JUCE's own render call takes this lock itself; this path walks the voices directly and has
    // to hold it against a rebuild.
    const juce::ScopedLock sl (voicesLock);

    // Every voice up to its filters, then the filters of all voices side by side, then
    // the voices finish in their usual order, so they add to the buses as before.
    int count = 0;
    for (auto* voice : voices)
    {
        if (! voice->isActive())
            continue;
        auto* v = dynamic_cast<VardexVoice*> (voice);
        // Voices of another type, or beyond the list's size, are rendered whole on their own, so
        // none falls silent.
        if (v == nullptr || count >= (int) renderingVoices.size())
            voice->renderNextBlock (output, startSample, numSamples); // never grow the list here
        else if (v->beginBlock (startSample, numSamples))
            renderingVoices[(size_t) count++] = v;
    }

    for (;;)
    {
        int prepared = 0;
        // Each round prepares at most one filter per voice. Voices may have different numbers of
        // filters, so the rounds go on until no voice has one left.
        for (int i = 0; i < count; ++i)
            prepared += renderingVoices[(size_t) i]->prepareNextFilter() ? 1 : 0;
        if (prepared == 0)
            break;
        VardexVoice::runFilters (renderingVoices.data(), count);
    }

    for (int i = 0; i < count; ++i)
        renderingVoices[(size_t) i]->finishBlock();
}

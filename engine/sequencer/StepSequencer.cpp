/*
 * Turns held keys into timed notes, one MIDI block at a time. processMidiBuffer takes the grid's
 * lock if it is free and feeds the block's messages to handleMessage, which updates the held keys.
 * generateBlock then ends the notes that are due, and stepThroughBlock calls emitStep at each
 * step's sample; the result is swapped into the caller's buffer. Times count from the start of the
 * current block, so the off times of notes that outlive it are reduced by its length. Setters
 * reach the audio thread through atomics.
 */
#include "engine/sequencer/StepSequencer.h"
#include "core/PluginState.h"
#include <cmath>

StepSequencer::StepSequencer (calvet::SequencerSteps* noteGrid) : grid (noteGrid)
{
    output.ensureSize (6008);
    heldNotes.setListener (this);
    if (grid != nullptr)
        grid->addListener (this);
}

StepSequencer::~StepSequencer()
{
    if (grid != nullptr)
        grid->removeListener (this);
}

void StepSequencer::connectToState (calvet::PluginState& state)
{
    state.addParameterCallback ("sqOn", [this] (float v) { setOn (v != 0.0f); }, true);
    state.addParameterCallback ("sqSp", [this] (float v) { setSpeed (v); }, true);
    state.addParameterCallback ("sqSt", [this] (float v) { setNumSteps (juce::roundToInt (v)); }, true);
    state.addParameterCallback ("sqArp", [this] (float v) { setArpMode (juce::roundToInt (v)); }, true);
    state.addParameterCallback ("spa6", [this] (float v) { setRetrigger (v != 0.0f); }, true);
    state.addParameterCallback ("sqSw", [this] (float v) { setHumanise (v != 0.0f); }, true);
}

void StepSequencer::setOn (bool shouldBeOn) noexcept
{
    on = shouldBeOn;
    // Only raises a flag: the list itself is emptied in processMidiBuffer, so that the audio
    // thread alone changes it.
    clearHeldNotes();
}

void StepSequencer::setSampleRate (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
    updateSamplesPerStep();
}

void StepSequencer::setSpeed (double hz) noexcept
{
    speed = hz;
    updateSamplesPerStep();
}

void StepSequencer::updateSamplesPerStep() noexcept
{
    // Re-derived whenever the rate or the tempo-synced speed changes; a rate of 0 (no
    // tempo yet) keeps the last usable length rather than a step of zero samples.
    const double hz = speed.load();
    if (! (hz > 0.0))
        return;

    // A step is a quarter of a cycle of hz, rounded with exact halves going down: 44100 / 2 * 0.25
    // + 0.4999 = 5512.9999, cut to 5512. The lower limit of one sample keeps the loops and
    // divisions that use the length valid.
    const double length = sampleRate.load() / hz * 0.25 + 0.4999;
    samplesPerStep = (int) juce::jlimit (1.0, (double) (1 << 26), length);
}

void StepSequencer::setArpMode (int mode) noexcept
{
    arpMode = mode;
    // The grid gets a copy because createXml saves the grid's value.
    if (grid != nullptr)
        grid->arpMode = mode;
}

void StepSequencer::setHumanise (bool shouldHumanise) noexcept
{
    humanise = shouldHumanise;
    if (grid != nullptr)
        grid->humanise = shouldHumanise;
}

int StepSequencer::processMidiBuffer (juce::MidiBuffer& midi, const juce::AudioPlayHead::CurrentPositionInfo& position,
                                      int numSamples)
{
    if (clearRequested.exchange (false))
        heldNotes.clear();

    output.clear();

    // The editor or a pattern load may be changing the grid: never wait for it.
    gridReadable = grid != nullptr && grid->getLock().tryEnter();

    for (const auto event : midi)
        if (event.samplePosition >= 0 && event.samplePosition < numSamples)
            handleMessage (event.getMessage(), event.samplePosition);

    generateBlock (position, 0, numSamples);

    // Handled after the steps, so a key stamped at or past the block's end takes no part in this
    // block. Events with a negative position are dropped.
    for (const auto event : midi)
        if (event.samplePosition >= numSamples)
            handleMessage (event.getMessage(), event.samplePosition);

    if (gridReadable)
        grid->getLock().exit();
    gridReadable = false;

    midi.swapWith (output);
    return currentStep - 1;
}

void StepSequencer::handleMessage (const juce::MidiMessage& message, int time)
{
    if (message.isNoteOn())
    {
        heldNotes.add (message.getNoteNumber(), arpMode.load() >= 2);
        if (heldNotes.size() == 1)
        {
            if (retrigger.load())
                currentStep = 0;
            // stepThroughBlock adds a step length before it plays, so starting one step early puts
            // the first step on the key press: 100 - 5512 = -5412, and -5412 + 5512 = 100.
            stepPosition = time - samplesPerStep.load();
            freeRunningCounter = stepPosition;
            firstVelocity = (float) message.getVelocity() / 127.0f;
        }
        return;
    }

    if (message.isNoteOff())
    {
        heldNotes.removeFirst (message.getNoteNumber());
        if (heldNotes.isEmpty())
            releaseAllNotes (time);
        return;
    }

    output.addEvent (message, time);
}

void StepSequencer::releaseAllNotes (int time)
{
    for (int i = 0; i < numPlayingNotes; ++i)
    {
        const auto& sounding = playingNotes[(size_t) i];
        const auto velocity = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (sounding.velocity * 127.0f));
        output.addEvent (juce::MidiMessage::noteOff (1, sounding.note, velocity), time);
    }
    numPlayingNotes = 0;
    output.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), time);
}

void StepSequencer::generateBlock (const juce::AudioPlayHead::CurrentPositionInfo& position, int start, int end)
{
    const int stepLength = samplesPerStep.load();
    const int steps = numSteps.load();
    const bool retriggering = retrigger.load();

    if (! retriggering)
    {
        // Advances with or without held keys, so that a first key joins the running cycle instead
        // of starting at step 0.
        freeRunningCounter += end - start;
        while (freeRunningCounter >= stepLength)
        {
            freeRunningCounter -= stepLength;
            freeRunningStep = (freeRunningStep + 1) % steps;
        }
    }

    // Note-offs of generated notes that end in this block come before its new notes.
    int kept = 0;
    for (int i = 0; i < numPlayingNotes; ++i)
    {
        const auto sounding = playingNotes[(size_t) i];
        // An off time equal to end belongs to the next block. With a block of 512 samples, 600 is
        // kept and becomes 88 for the next one.
        if (sounding.offTime < end)
            output.addEvent (juce::MidiMessage::noteOff (1, sounding.note, (juce::uint8) 0), juce::jmax (start, sounding.offTime));
        else
            playingNotes[(size_t) kept++] = sounding;
    }
    numPlayingNotes = kept;

    blockEnd = end;
    stepThroughBlock (position, start, end);

    // The notes still sounding count their off times from the next block.
    for (int i = 0; i < numPlayingNotes; ++i)
        playingNotes[(size_t) i].offTime -= end;
}

void StepSequencer::stepThroughBlock (const juce::AudioPlayHead::CurrentPositionInfo& position, int start, int end)
{
    const int stepLength = samplesPerStep.load();
    const int steps = numSteps.load();
    const bool retriggering = retrigger.load();

    if (heldNotes.isEmpty())
    {
        currentStep = retriggering ? 0 : freeRunningStep;
        return;
    }

    if (position.isPlaying && ! retriggering)
    {
        // Steps follow the host timeline.
        const juce::int64 cycle = (juce::int64) stepLength * steps;
        const juce::int64 hostStart = juce::jmax ((juce::int64) 0, position.timeInSamples);
        for (int i = start; i < end; ++i)
        {
            // With 16 steps of 5512 samples the cycle is 88192, so host sample 100000 leaves
            // 11808, which is in step 2. A step plays at the sample where this number differs from
            // the last step played.
            const int step = (int) (((hostStart + i) % cycle) / stepLength);
            if (step != lastHostStep)
            {
                lastHostStep = step;
                stepPosition = i;
                currentStep = step;
                emitStep();
            }
        }
        return;
    }

    while (stepPosition + stepLength < end)
    {
        // Moved first because emitStep takes stepPosition as the time of the new notes.
        stepPosition += stepLength;
        emitStep();
        currentStep = (currentStep + 1) % steps;
    }
    // Makes the position relative to the next block: after a step at 100 in a block of 512 it is
    // -412, which puts the next step at 5100.
    stepPosition -= end;
}

// Needs at least one held key because it divides by their number; emitStep checks this first.
int StepSequencer::pickBaseNote() const noexcept
{
    const int n = heldNotes.size();
    const int s = currentStep < 0 ? n - 1 : currentStep;

    switch (arpMode.load())
    {
        case 3:
            return heldNotes[n - 1 - (s % n)];
        case 4:
        {
            // Up and back with both end keys repeated: three keys give indexes 0, 1, 2, 2, 1, 0.
            // Mode 5 starts from the other end: 2, 1, 0, 0, 1, 2.
            const int m = s % (2 * n);
            return m < n ? heldNotes[m] : heldNotes[2 * n - 1 - m];
        }
        case 5:
        {
            const int m = s % (2 * n);
            return m < n ? heldNotes[n - 1 - m] : heldNotes[m - n];
        }
        default:
            return heldNotes[s % n];
    }
}

void StepSequencer::emitStep()
{
    // The callers advance the step regardless, so a block without the grid's lock loses its new
    // notes but keeps time.
    if (heldNotes.isEmpty() || ! gridReadable)
        return;

    const int base = pickBaseNote();
    const int stepLength = samplesPerStep.load();

    for (int i = 0; i < grid->getNumNotes(); ++i)
    {
        auto* gridNote = grid->getNote (i);
        if (gridNote == nullptr || gridNote->startStep != currentStep)
            continue;

        const float factor = humanise.load() ? 0.8f + 0.2f * humaniseRandom.nextFloat() : 1.0f;
        const int noteNumber = base - gridNote->row + 24;
        if (noteNumber < 1 || noteNumber > 127)
            continue;

        if (numPlayingNotes >= (int) playingNotes.size())
            break; // no room to remember its note-off: play no more notes this step

        // A length of 0.5 in a 5512-sample step sounds for 2618 samples. A negative or NaN result
        // becomes 0 below, and the cap keeps the cast to int in range.
        double duration = std::floor (0.95 * gridNote->length * stepLength);
        duration = duration >= 0.0 ? juce::jmin (duration, (double) (1 << 30)) : 0.0; // a pattern file may hold anything
        // The grid's notes may be written here because gridReadable means this thread holds the
        // grid's lock.
        gridNote->note = noteNumber;
        gridNote->onTime = stepPosition;
        gridNote->offTime = stepPosition + (int) duration;
        gridNote->velocity = factor * firstVelocity;

        const auto velocity = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (gridNote->velocity * 127.0f));
        output.addEvent (juce::MidiMessage::noteOn (1, noteNumber, velocity), stepPosition);

        // A note that ends inside this block gets its note-off now, not a block late.
        if (gridNote->offTime < blockEnd)
            output.addEvent (juce::MidiMessage::noteOff (1, noteNumber, (juce::uint8) 0), gridNote->offTime);
        else
            playingNotes[(size_t) numPlayingNotes++] = { noteNumber, gridNote->offTime, gridNote->velocity };
    }
}
